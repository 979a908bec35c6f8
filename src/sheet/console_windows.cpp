// The terminal's encoding on Windows: quarn-check's findings quote CP932 bytes, which a console
// in the UTF-8 code page shows once converted; a Japanese console shows them as they are.
#include <windows.h>

#include "sheet.h"

namespace {

std::string convert(const std::string& text, unsigned from, unsigned to) {
    const int wide_size = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                              nullptr, 0);
    if (wide_size <= 0) return text;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), &wide[0], wide_size);
    const int size = WideCharToMultiByte(to, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return text;
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(to, 0, wide.data(), wide_size, &result[0], size, nullptr, nullptr);
    return result;
}

}  // namespace

bool is_utf8_terminal() { return GetConsoleOutputCP() == CP_UTF8; }

std::string cp932_for_terminal(const std::string& text) {
    if (text.empty() || !is_utf8_terminal()) return text;
    return convert(text, 932, CP_UTF8);
}
