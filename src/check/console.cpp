// The terminal's character set and the conversion for it.
#include "console.h"

#include <clocale>
#include <cstring>

#include "../datafile/datafile.h"

#include "../convert/convert.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

namespace {

// The caller screens out NO_CHARACTER first, since no range is checked here. The size of the code
// picks one to four bytes: the first carries the top bits, each later one six more. For example
// 0x3042 takes the three-byte branch and gives E3 81 82.
void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool terminal_shows_utf8(std::FILE* stream) {
#ifdef _WIN32
    // The code page belongs to the console, not to the stream, so a redirected stream has to be
    // ruled out separately.
    return _isatty(_fileno(stream)) && GetConsoleOutputCP() == CP_UTF8;
#else
    if (!isatty(fileno(stream))) return false;
    // Only the character type follows the environment; everything else stays "C".
    std::setlocale(LC_CTYPE, "");
    // The answer is kept as a bool before the locale goes back, because a later setlocale call may
    // overwrite the string that nl_langinfo returns.
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C");
    return utf8;
#endif
}

void read_as_bytes(std::FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;  // POSIX streams have no text mode
#endif
}

std::string sjis_to_utf8(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        // A lead byte at the end of the text, or before a byte that cannot be a trail, counts
        // alone, so the next byte is read afresh.
        const std::size_t length =
            is_sjis_pair_lead(byte) && pos + 1 < text.size() && is_sjis_trail(static_cast<unsigned char>(text[pos + 1]))
                ? 2
                : 1;
        // The lead becomes the high byte: 0x82 and 0xA0 make 0x82A0. A single byte is looked up as
        // itself.
        const unsigned code = length == 2 ? byte << 8 | static_cast<unsigned char>(text[pos + 1]) : byte;
        const unsigned long code_point = cp932_to_unicode(code);
        if (code_point != NO_CHARACTER) {
            append_utf8(out, code_point);
        } else {
            // A pair without a character in the table gives two escapes, one for each byte.
            for (std::size_t i = 0; i < length; ++i) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "\\x%02X", static_cast<unsigned char>(text[pos + i]));
                out += shown;
            }
        }
        // Stepping over the whole pair matters because a trail can be an ASCII value: in 0x83 0x5C
        // the second byte is no backslash.
        pos += length;
    }
    return out;
}
