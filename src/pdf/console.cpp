// What the console is shown: quarn's Shift-JIS texts in the terminal's encoding.

#include <string>

#include "convert/convert.h"
#include "convert/utf8.h"
#include "pdf.h"

std::string console_text(const std::string& bytes, bool utf8, const std::string& verbatim) {
    if (!utf8) return bytes;
    std::string text;
    std::size_t from = 0;
    while (from <= bytes.size()) {
        const std::size_t name_at = verbatim.empty() ? std::string::npos : bytes.find(verbatim, from);
        const std::size_t end = name_at == std::string::npos ? bytes.size() : name_at;
        // A text that is not CP932 throughout is shown as it is: better the bytes than a guess.
        std::size_t unknown = 0;
        text += cp932_to_utf8(bytes.substr(from, end - from), unknown);
        if (unknown > 0) return bytes;
        if (name_at == std::string::npos) break;
        text += verbatim;
        from = name_at + verbatim.size();
    }
    return text;
}

