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

namespace {

// Appends `bytes` converted from CP932 to UTF-8; false when they are not CP932 throughout.
bool append_converted(std::string& text, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        unsigned long code_point = cp932_to_unicode(first);
        if (code_point == NO_CHARACTER && i + 1 < bytes.size()) {
            code_point = cp932_to_unicode(first << 8 | static_cast<unsigned char>(bytes[i + 1]));
            if (code_point != NO_CHARACTER) ++i;
        }
        if (code_point == NO_CHARACTER) return false;
        append_utf8(text, static_cast<char32_t>(code_point));
    }
    return true;
}

}  // namespace

std::string console_text(const std::string& bytes, bool utf8, const std::string& verbatim) {
    if (!utf8) return bytes;
    std::string text;
    std::size_t from = 0;
    while (from <= bytes.size()) {
        const std::size_t name_at = verbatim.empty() ? std::string::npos : bytes.find(verbatim, from);
        const std::size_t end = name_at == std::string::npos ? bytes.size() : name_at;
        // A text that is not CP932 throughout is shown as it is: better the bytes than a guess.
        if (!append_converted(text, bytes.substr(from, end - from))) return bytes;
        if (name_at == std::string::npos) break;
        text += verbatim;
        from = name_at + verbatim.size();
    }
    return text;
}

bool is_utf8_text(const std::string& bytes) { return looks_like_utf8(bytes.data(), bytes.size()); }
