// The terminal's character set and the conversion for it.
#include "console.h"

#include <clocale>
#include <cstring>

#include "../datafile/datafile.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#endif

namespace {

// One Shift-JIS character (one or two bytes) in UTF-8; false when it has none.
class CharacterConverter {
public:
    CharacterConverter();
    ~CharacterConverter();
    CharacterConverter(const CharacterConverter&) = delete;
    CharacterConverter& operator=(const CharacterConverter&) = delete;
    bool convert(const char* bytes, std::size_t length, std::string& out);

private:
#ifndef _WIN32
    iconv_t handle_;
#endif
};

#ifdef _WIN32
CharacterConverter::CharacterConverter() {}
CharacterConverter::~CharacterConverter() {}
bool CharacterConverter::convert(const char* bytes, std::size_t length, std::string& out) {
    wchar_t wide[4];
    const int count = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), wide, 4);
    if (count <= 0) return false;
    char utf8[16];
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, count, utf8, sizeof utf8, nullptr, nullptr);
    if (size <= 0) return false;
    out.append(utf8, static_cast<std::size_t>(size));
    return true;
}
#else
CharacterConverter::CharacterConverter() : handle_(iconv_open("UTF-8", "CP932")) {}
CharacterConverter::~CharacterConverter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
}
bool CharacterConverter::convert(const char* bytes, std::size_t length, std::string& out) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) return false;
    char in[2];
    std::memcpy(in, bytes, length);
    char utf8[16];
    char* in_at = in;
    std::size_t in_left = length;
    char* out_at = utf8;
    std::size_t out_left = sizeof utf8;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
        return false;
    out.append(utf8, sizeof utf8 - out_left);
    return true;
}
#endif

}  // namespace

bool terminal_shows_utf8(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) && GetConsoleOutputCP() == CP_UTF8;
#else
    if (!isatty(fileno(stream))) return false;
    // Only the character type follows the environment; everything else stays "C".
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C");
    return utf8;
#endif
}

std::string sjis_to_utf8(const std::string& text) {
    CharacterConverter converter;
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const std::size_t length =
            is_sjis_pair_lead(byte) && pos + 1 < text.size() && is_sjis_trail(static_cast<unsigned char>(text[pos + 1]))
                ? 2
                : 1;
        if (!converter.convert(text.data() + pos, length, out)) {
            for (std::size_t i = 0; i < length; ++i) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "\\x%02X", static_cast<unsigned char>(text[pos + i]));
                out += shown;
            }
        }
        pos += length;
    }
    return out;
}
