// The input layer and the line reader.
#include <cstring>

#include "datafile.h"

void open_input_file(InputStream& in, std::FILE* file) {
    in.file = file;
    in.data = in.block;
    in.left = 0;
    in.at_end = false;
    in.failed = false;
    in.observer = nullptr;
}

void open_input_memory(InputStream& in, const void* bytes, std::size_t size) {
    in.file = nullptr;
    in.data = static_cast<const unsigned char*>(bytes);
    in.left = size;
    in.at_end = true;  // nothing to fetch beyond these bytes
    in.failed = false;
    in.observer = nullptr;
    const void* ctrl_z = size > 0 ? std::memchr(bytes, CTRL_Z, size) : nullptr;
    if (ctrl_z != nullptr) in.left = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - in.data);
}

void fail_input(InputStream& in) {
    in.left = 0;
    in.failed = true;
}

// Fetches the next block of the file. False when the file has nothing more to give.
static bool refill(InputStream& in) {
    if (in.at_end || in.failed || in.file == nullptr) return false;
    std::size_t got = std::fread(in.block, 1, INPUT_BLOCK_SIZE, in.file);
    if (got == 0) {
        if (std::ferror(in.file)) {
            in.failed = true;
        } else {
            in.at_end = true;
        }
        return false;
    }
    // A Ctrl-Z ends the file: nothing after it is ever read.
    const void* ctrl_z = std::memchr(in.block, CTRL_Z, got);
    if (ctrl_z != nullptr) {
        got = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - in.block);
        in.at_end = true;
    }
    in.data = in.block;
    in.left = got;
    return got > 0;
}

bool read_raw_line(InputStream& in, char* line, int size) {
    if (size < 2) return false;
    const int room = size - 1;
    int got = 0;
    bool line_end = false;
    while (got < room && !line_end) {
        if (in.left == 0 && !refill(in)) break;
        const unsigned char* bytes = in.data;
        std::size_t used = 0;
        while (used < in.left && got < room) {
            unsigned char byte = bytes[used++];
            if (byte == CR) continue;
            line[got++] = static_cast<char>(byte);
            if (byte == '\n') {
                line_end = true;
                break;
            }
        }
        in.data += used;
        in.left -= used;
    }
    if (got == 0) return false;
    line[got] = '\0';
    // A read error in mid-line loses the line, as it would with fgets.
    if (in.failed) return false;
    if (in.observer != nullptr && in.observer->piece != nullptr) in.observer->piece(in.observer->context, line, got);
    return true;
}

bool is_sjis_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0;
}

// Finds the option block at the very end of the line and applies its letters. The '<' is
// searched from two places before the '>' so that an empty "<>" never opens a block itself.
static void take_option_block(char* line, long last, char* align, std::int16_t& unnumbered) {
    if (last < 0 || line[last] != '>') return;
    long open = -1;
    for (long pos = last - 2; pos >= 0; --pos) {
        if (line[pos] == '<') {
            open = pos;
            break;
        }
    }
    if (open < 0) return;  // no '<': the '>' is ordinary text
    // Right to left, byte by byte: the leftmost of 'r' and 'c' decides, and a double-byte
    // character's second byte counts like any other byte here.
    for (long pos = last - 1; pos > open; --pos) {
        switch (line[pos]) {
        case 'r': align[0] = 'r'; break;
        case 'c': align[0] = '\0'; break;
        case '\\': unnumbered = 1; break;
        default: break;
        }
    }
    line[open] = '\0';
}

// Cuts the line at its first '%' outside double-byte characters. The walk covers the whole line
// as read, the bytes of a cut-off option block included.
static void cut_inline_comment(char* line, std::size_t length) {
    std::size_t pos = 0;
    while (pos < length) {
        unsigned char byte = static_cast<unsigned char>(line[pos]);
        if (is_sjis_lead(byte)) {
            pos += 2;
            continue;
        }
        if (byte == '%') line[pos] = '\0';
        ++pos;
    }
}

int read_data_line(char* line, int size, char* align, std::int16_t& unnumbered, InputStream& in) {
    unnumbered = 0;
    for (;;) {
        if (!read_raw_line(in, line, size)) return READ_END;
        if (line[0] != '%' && line[0] != '\n') break;  // comment and blank lines are skipped
    }
    const std::size_t length = std::strlen(line);
    const bool has_line_end = length > 0 && line[length - 1] == '\n';
    const long last = static_cast<long>(length) - (has_line_end ? 2 : 1);
    take_option_block(line, last, align, unnumbered);
    cut_inline_comment(line, length);
    const std::size_t cut = std::strlen(line);
    if (cut > 0 && line[cut - 1] == '\n') line[cut - 1] = '\0';
    return line[0] == '*' ? READ_STAR : READ_LINE;
}
