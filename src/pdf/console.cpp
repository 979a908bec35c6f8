// What the console is shown: quarn's Shift-JIS texts in the terminal's encoding.

#include <cctype>
#include <clocale>
#include <string>

#include "convert/convert.h"
#include "convert/utf8.h"
#include "pdf.h"
#include "textools/textools.h"

bool console_is_utf8() {
    // The locale's name carries its character set ("C.UTF-8", "ja_JP.utf8"); LC_ALL, LC_CTYPE
    // and LANG count in that order, as for `locale charmap`.
    const char* name = std::setlocale(LC_CTYPE, "");
    if (name == nullptr) return false;
    std::string lowered;
    for (const char* c = name; *c != '\0'; ++c)
        if (*c != '-') lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    std::setlocale(LC_CTYPE, "C");
    return lowered.find(".utf8") != std::string::npos;
}

std::string console_text(const std::string& bytes, bool utf8) {
    if (!utf8) return bytes;
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        unsigned code = first;
        unsigned long code_point = cp932_to_unicode(code);
        if (code_point == NO_CHARACTER && i + 1 < bytes.size()) {
            code = first << 8 | static_cast<unsigned char>(bytes[i + 1]);
            code_point = cp932_to_unicode(code);
            if (code_point != NO_CHARACTER) ++i;
        }
        // A text that is not CP932 throughout is shown as it is: better the bytes than a guess.
        if (code_point == NO_CHARACTER) return bytes;
        append_utf8(text, static_cast<char32_t>(code_point));
    }
    return text;
}

bool is_utf8_text(const std::string& bytes) { return looks_like_utf8(bytes.data(), bytes.size()); }
