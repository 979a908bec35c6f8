// The terminal's encoding on POSIX systems: quarn-check's findings quote Shift-JIS (CP932)
// bytes, which a UTF-8 terminal shows as UTF-8 once iconv has converted them.
#include <iconv.h>

#include <cstdlib>
#include <cstring>

#include "sheet.h"

namespace {

bool is_utf8_locale() {
    // The first of these that is set decides, as for setlocale(LC_CTYPE, "").
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        return std::strstr(value, "UTF-8") != nullptr || std::strstr(value, "utf8") != nullptr ||
               std::strstr(value, "UTF8") != nullptr || std::strstr(value, "utf-8") != nullptr;
    }
    return false;
}

}  // namespace

bool is_utf8_terminal() { return is_utf8_locale(); }

std::string cp932_for_terminal(const std::string& text) {
    if (text.empty() || !is_utf8_locale()) return text;
    iconv_t convert = iconv_open("UTF-8", "CP932");
    if (convert == reinterpret_cast<iconv_t>(-1)) return text;
    std::string result(text.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out = &result[0];
    std::size_t out_left = result.size();
    // Bytes that are no CP932 (a file written in another encoding) come through as they are.
    const std::size_t done = iconv(convert, &in, &in_left, &out, &out_left);
    iconv_close(convert);
    if (done == static_cast<std::size_t>(-1)) return text;
    result.resize(result.size() - out_left);
    return result;
}
