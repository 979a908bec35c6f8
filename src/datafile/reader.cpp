// The input layer and the line reader.
#include <cstdint>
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

// The line reader takes the block eight bytes at a time: a word that holds no line end and no CR
// is copied whole, and only the word that ends a piece is looked at byte by byte. A word holds
// its bytes in file order from its low byte up on every machine, so the first byte a mask marks
// is the first in the file.
using Word = std::uint64_t;
constexpr std::size_t WORD_SIZE = sizeof(Word);
constexpr Word LOW_BITS = 0x0101010101010101u;
constexpr Word HIGH_BITS = 0x8080808080808080u;

// Compilers make this one load on a machine that keeps the low byte first.
static Word load_word(const unsigned char* bytes) {
    return static_cast<Word>(bytes[0]) | static_cast<Word>(bytes[1]) << 8 | static_cast<Word>(bytes[2]) << 16 |
           static_cast<Word>(bytes[3]) << 24 | static_cast<Word>(bytes[4]) << 32 | static_cast<Word>(bytes[5]) << 40 |
           static_cast<Word>(bytes[6]) << 48 | static_cast<Word>(bytes[7]) << 56;
}

// Sets the high bit of each byte of `word` that equals `byte`. The first byte marked is always
// right; a borrow may mark bytes above it wrongly, so only the first one counts.
static Word mark_byte(Word word, unsigned char byte) {
    const Word diff = word ^ (LOW_BITS * byte);
    return (diff - LOW_BITS) & ~diff & HIGH_BITS;
}

// The place in its word of the first byte that a nonzero mask marks.
static std::size_t first_marked(Word marks) {
    const Word lowest = marks & (~marks + 1);
    return static_cast<std::size_t>(((lowest >> 7) * 0x0001020304050607u) >> 56);
}

// Takes whole words of `bytes` into `line` at `got` while they hold no line end and no CR, then
// finishes the piece when the first such byte is a line end or the CR of a CR LF. Stops before
// a CR that no line end follows, and before a last part of `window` too short for a word.
// Returns the bytes used. The word that ends a piece is copied whole, so `line` may get a few
// bytes past the piece's end; `line` has room for `window` bytes from `got`, and each byte
// used gives at most one byte of the piece, so no copy goes past that room.
static std::size_t take_words(const unsigned char* bytes, std::size_t window, char* line, std::size_t& got,
                              bool& line_end) {
    std::size_t used = 0;
    while (used + WORD_SIZE <= window) {
        const Word word = load_word(bytes + used);
        const Word marks = mark_byte(word, '\n') | mark_byte(word, CR);
        if (marks == 0) {
            std::memcpy(line + got, bytes + used, WORD_SIZE);
            got += WORD_SIZE;
            used += WORD_SIZE;
            continue;
        }
        const std::size_t at = first_marked(marks);
        if (bytes[used + at] == '\n') {
            std::memcpy(line + got, bytes + used, WORD_SIZE);
            got += at + 1;
            used += at + 1;
            line_end = true;
        } else if (used + at + 1 < window && bytes[used + at + 1] == '\n') {
            std::memcpy(line + got, bytes + used, WORD_SIZE);
            line[got + at] = '\n';  // over the CR
            got += at + 1;
            used += at + 2;
            line_end = true;
        }
        break;
    }
    return used;
}

// Takes `count` bytes of `bytes` one at a time, dropping CRs, up to and including a line end.
// Returns the bytes used.
static std::size_t take_bytes(const unsigned char* bytes, std::size_t count, char* line, std::size_t& got,
                              bool& line_end) {
    std::size_t used = 0;
    while (used < count) {
        const unsigned char byte = bytes[used++];
        if (byte == CR) continue;
        line[got++] = static_cast<char>(byte);
        if (byte == '\n') {
            line_end = true;
            break;
        }
    }
    return used;
}

bool read_raw_line(InputStream& in, char* line, int size) {
    if (size < 2) return false;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::size_t got = 0;
    bool line_end = false;
    while (got < room && !line_end) {
        if (in.left == 0 && !refill(in)) break;
        // Each byte used gives at most one byte of the piece, so using this many never
        // overflows the line.
        const std::size_t window = in.left < room - got ? in.left : room - got;
        std::size_t used = take_words(in.data, window, line, got, line_end);
        if (!line_end) {
            // The window's last few bytes, or the word with a CR that no line end follows.
            const std::size_t rest = window - used < WORD_SIZE ? window - used : WORD_SIZE;
            used += take_bytes(in.data + used, rest, line, got, line_end);
        }
        in.data += used;
        in.left -= used;
    }
    if (got == 0) return false;
    line[got] = '\0';
    // A read error in mid-line loses the line, as it would with fgets.
    if (in.failed) return false;
    if (in.observer != nullptr && in.observer->piece != nullptr)
        in.observer->piece(in.observer->context, line, static_cast<int>(got));
    return true;
}

// Finds the option block at the very end of the line and applies its letters. The '<' is
// searched from two places before the '>' so that an empty "<>" never opens a block itself.
// Returns true when it cut the line.
static bool take_option_block(char* line, long last, char* align, std::int16_t& unnumbered) {
    if (last < 0 || line[last] != '>') return false;
    long open = -1;
    for (long pos = last - 2; pos >= 0; --pos) {
        if (line[pos] == '<') {
            open = pos;
            break;
        }
    }
    if (open < 0) return false;  // no '<': the '>' is ordinary text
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
    return true;
}

// Cuts the line at its first '%' outside double-byte characters. The walk covers the whole line
// as read, the bytes of a cut-off option block included. Returns true when the line holds a '%'
// at all (and so may have been cut); most lines hold none, and the walk is passed over.
static bool cut_inline_comment(char* line, std::size_t length) {
    if (std::memchr(line, '%', length) == nullptr) return false;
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
    return true;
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
    const bool block_cut = take_option_block(line, last, align, unnumbered);
    const bool comment_cut = cut_inline_comment(line, length);
    const std::size_t cut = block_cut || comment_cut ? std::strlen(line) : length;
    if (cut > 0 && line[cut - 1] == '\n') line[cut - 1] = '\0';
    return line[0] == '*' ? READ_STAR : READ_LINE;
}
