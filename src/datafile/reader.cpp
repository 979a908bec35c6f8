// The input layer and the line reader. A line that lies whole in the block goes out as a view,
// found from the maps of its stops and its '%' bytes; every other line goes through the copying
// path, which alone applies the DOS rules byte by byte and cuts the 255-byte pieces.
#include <cstdint>
#include <cstring>

#include "datafile.h"
#include "tile_scan.h"

// The maps describe nothing any more: the next line classifies the bytes from its own on.
static void forget_maps(InputStream& in) {
    in.map_start = nullptr;
    in.map_bytes = 0;
}

void open_input_file(InputStream& in, std::FILE* file, unsigned char* block, std::size_t size) {
    in.file = file;
    in.block = block;
    in.block_size = size;
    in.data = block;
    in.left = 0;
    in.at_end = false;
    in.failed = false;
    in.copy_lines = false;
    in.observer = nullptr;
    in.piece_line = 0;
    in.next_line = 1;
    forget_maps(in);
}

void open_input_memory(InputStream& in, const void* bytes, std::size_t size) {
    in.file = nullptr;
    in.block = nullptr;
    in.block_size = 0;
    in.data = static_cast<const unsigned char*>(bytes);
    in.left = size;
    in.at_end = true;  // nothing to fetch beyond these bytes
    in.failed = false;
    in.copy_lines = false;
    in.observer = nullptr;
    in.piece_line = 0;
    in.next_line = 1;
    forget_maps(in);
    const void* ctrl_z = size > 0 ? std::memchr(bytes, CTRL_Z, size) : nullptr;
    if (ctrl_z != nullptr) in.left = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - in.data);
}

void fail_input(InputStream& in) {
    in.left = 0;
    in.failed = true;
    forget_maps(in);
}

// Fetches the next block of the file. False when the file has nothing more to give.
static bool refill(InputStream& in) {
    if (in.at_end || in.failed || in.file == nullptr) return false;
    // The maps described the block's old bytes.
    forget_maps(in);
    if (in.block == nullptr || in.block_size == 0) {
        in.failed = true;
        return false;
    }
    std::size_t got = std::fread(in.block, 1, in.block_size, in.file);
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
    // A piece without its line end is followed by the rest of its physical line.
    in.piece_line = in.next_line;
    if (line[got - 1] == '\n') ++in.next_line;
    if (in.observer != nullptr && in.observer->piece != nullptr)
        in.observer->piece(in.observer->context, line, static_cast<int>(got));
    return true;
}

bool starts_character(const char* text, std::size_t at) {
    // The byte after any byte outside the lead range begins a character, whichever part of a
    // character that byte was, and so does the text's first byte. From there on the lead-range
    // bytes alternate between lead and second byte, so an even run of them ends on a
    // character's end.
    std::size_t leads = 0;
    while (leads < at && is_sjis_lead(static_cast<unsigned char>(text[at - 1 - leads]))) ++leads;
    return leads % 2 == 0;
}

// Finds the option block at the very end of the line, whose last position is `last`, and
// notes its letters. The '<' is searched from two places before the '>' so that an empty "<>"
// never opens a block itself. Returns the position of the block's '<', or -1 when there is no
// block.
static long find_option_block(const char* line, long last, char& align, bool& unnumbered) {
    if (last < 0 || line[last] != '>') return -1;
    long open = -1;
    for (long pos = last - 2; pos >= 0; --pos) {
        if (line[pos] == '<') {
            open = pos;
            break;
        }
    }
    if (open < 0) return -1;  // no '<': the '>' is ordinary text
    // Right to left, byte by byte: the leftmost of 'r' and 'c' decides, and a double-byte
    // character's second byte counts like any other byte here.
    for (long pos = last - 1; pos > open; --pos) {
        switch (line[pos]) {
        case 'r': align = 'r'; break;
        case 'c': align = 'c'; break;
        case '\\': unnumbered = true; break;
        default: break;
        }
    }
    return open;
}

// Cuts the line at its first '%' outside double-byte characters. The walk covers the whole line
// as read, the bytes of a cut-off option block included. Returns the place of that first '%',
// or -1 when there is none; most lines hold no '%' at all, and the walk is passed over.
static long cut_inline_comment(char* line, std::size_t length) {
    if (std::memchr(line, '%', length) == nullptr) return -1;
    long first = -1;
    std::size_t pos = 0;
    while (pos < length) {
        unsigned char byte = static_cast<unsigned char>(line[pos]);
        if (is_sjis_lead(byte)) {
            pos += 2;
            continue;
        }
        if (byte == '%') {
            line[pos] = '\0';
            if (first < 0) first = static_cast<long>(pos);
        }
        ++pos;
    }
    return first;
}

long option_block_start(const char* line, long length) {
    char align = '\0';
    bool unnumbered = false;
    return find_option_block(line, length - 1, align, unnumbered);
}

static const char EMPTY_TEXT[] = "";

// The copying path: reads pieces into the stream's own line until one is neither a comment line
// nor a blank line, then cuts it in place. Every line that is no plain line of the block, and
// every line of a watched stream, comes this way.
static ReadResult read_copied_line(InputStream& in, DataLine& line) {
    char* text = in.line;
    line.align = '\0';
    line.unnumbered = false;
    for (;;) {
        if (!read_raw_line(in, text, LINE_SIZE)) {
            line.text = EMPTY_TEXT;
            line.length = 0;
            line.room = 0;
            line.line_number = 0;
            line.comment_at = -1;
            line.option_at = -1;
            line.option_end = -1;
            return READ_END;
        }
        if (text[0] != '%' && text[0] != '\n') break;  // comment and blank lines are skipped
    }
    const std::size_t length = std::strlen(text);
    const bool has_line_end = length > 0 && text[length - 1] == '\n';
    const long last = static_cast<long>(length) - (has_line_end ? 2 : 1);
    const long open = find_option_block(text, last, line.align, line.unnumbered);
    if (open >= 0) text[open] = '\0';
    const long comment = cut_inline_comment(text, length);
    std::size_t cut = open >= 0 || comment >= 0 ? std::strlen(text) : length;
    // The comment counts where it cut the text: not behind the option block's '<' or a NUL.
    line.comment_at = comment >= 0 && static_cast<std::size_t>(comment) == cut ? static_cast<int>(comment) : -1;
    line.option_at = static_cast<int>(open);
    line.option_end = open >= 0 ? static_cast<int>(last + 1) : -1;
    line.line_number = in.piece_line;
    if (cut > 0 && text[cut - 1] == '\n') text[--cut] = '\0';
    line.text = text;
    line.length = static_cast<int>(cut);
    line.room = LINE_SIZE;
    return text[0] == '*' ? READ_STAR : READ_LINE;
}

constexpr std::size_t NO_PERCENT = static_cast<std::size_t>(-1);

static std::size_t lowest_bit(std::uint64_t mask) {
    return static_cast<std::size_t>(__builtin_ctzll(mask));
}

// Classifies the stream's bytes from its next one on, as many as the maps hold.
static void map_bytes(InputStream& in) {
    const std::size_t count = in.left < MAP_BYTES ? in.left : MAP_BYTES;
    const std::size_t whole = count / TILE_SIZE;
    for (std::size_t i = 0; i < whole; ++i) {
        const TileMasks masks = classify_tile(in.data + i * TILE_SIZE, TILE_SIZE);
        in.stop_map[i] = masks.stops;
        in.percent_map[i] = masks.percents;
    }
    const TileMasks last = count > whole * TILE_SIZE ? classify_tile(in.data + whole * TILE_SIZE, count % TILE_SIZE)
                                                     : TileMasks{0, 0};
    in.stop_map[whole] = last.stops;
    in.percent_map[whole] = last.percents;
    if (whole + 1 <= MAP_WORDS) {
        in.stop_map[whole + 1] = 0;
        in.percent_map[whole + 1] = 0;
    }
    in.map_start = in.data;
    in.map_bytes = count;
}

// The place of the stream's next byte in its maps; `map_bytes` or more when it lies outside.
// Counted on addresses, so that no maps at all need no test of their own.
static std::size_t map_offset(const InputStream& in) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(in.data) -
                                    reinterpret_cast<std::uintptr_t>(in.map_start));
}

// The 64 bits of `map` from bit `at` on: a shift across two words, with no branch for a place
// inside the first word.
static std::uint64_t map_window(const std::uint64_t* map, std::size_t at) {
    const std::size_t word = at / 64;
    const unsigned shift = static_cast<unsigned>(at % 64);
    return (map[word] >> shift) | ((map[word + 1] << 1) << (63 - shift));
}

// The bits below bit `count` (at most 63).
static std::uint64_t bits_below(std::size_t count) {
    return (std::uint64_t{1} << count) - 1;
}

// Finds the first stop (a control byte below 0x10) of the line at the stream's next byte when it
// lies beyond the 64 bytes that one window shows: fetches the next block when this one is used
// up, maps the bytes from there on when the maps end too soon, and looks as far as one read
// takes. Sets `stop` to its place and `percent` to that of the line's first '%' before it
// (NO_PERCENT for none). False when there is none in reach. Kept out of line: it is seldom
// needed, and the common path stays small without it.
__attribute__((noinline)) static bool find_far_stop(InputStream& in, std::size_t& stop, std::size_t& percent) {
    if (in.left == 0 && !refill(in)) return false;
    std::size_t offset = map_offset(in);
    const std::size_t reach = in.left < LINE_SIZE ? in.left : LINE_SIZE;
    if (offset >= in.map_bytes || in.map_bytes - offset < reach) {
        map_bytes(in);
        offset = 0;
    }
    percent = NO_PERCENT;
    for (std::size_t seen = 0; seen < reach; seen += 64) {
        const std::uint64_t stops = map_window(in.stop_map, offset + seen);
        const std::uint64_t percents = map_window(in.percent_map, offset + seen);
        if (stops == 0) {
            if (percent == NO_PERCENT && percents != 0) percent = seen + lowest_bit(percents);
            continue;
        }
        stop = seen + lowest_bit(stops);
        const std::uint64_t before = percents & bits_below(lowest_bit(stops));
        if (percent == NO_PERCENT && before != 0) percent = seen + lowest_bit(before);
        return stop < LINE_SIZE - 1;  // else more than one read takes
    }
    return false;
}

// The length of a plain line's text whose first '%' is at `percent`, once the first '%' that
// begins a character cuts it; `length` when none does.
__attribute__((noinline)) static std::size_t cut_comment_view(const char* text, std::size_t length,
                                                              std::size_t percent) {
    while (percent < length) {
        if (starts_character(text, percent)) return percent;
        const void* next = std::memchr(text + percent + 1, '%', length - percent - 1);
        if (next == nullptr) break;
        percent = static_cast<std::size_t>(static_cast<const char*>(next) - text);
    }
    return length;
}

// Takes the option block off a plain line's text of `length` bytes: its letters and its span
// into `line`. Returns the text's length without it.
__attribute__((noinline)) static std::size_t cut_option_block_view(const char* text, std::size_t length,
                                                                   DataLine& line) {
    const long open = find_option_block(text, static_cast<long>(length) - 1, line.align, line.unnumbered);
    if (open < 0) return length;
    line.option_at = static_cast<int>(open);
    line.option_end = static_cast<int>(length);
    return static_cast<std::size_t>(open);
}

ReadResult read_data_line(InputStream& in, DataLine& line) {
    if (in.observer != nullptr || in.copy_lines) return read_copied_line(in, line);
    // The physical lines are counted here and stored once a line is delivered.
    long next_line = in.next_line;
    for (;;) {
        // A plain line: it ends in a line feed or a CR LF inside the block, holds no other CR and
        // no NUL, and fits one read. Most lines end within the 64 bytes from their start.
        const std::size_t offset = map_offset(in);
        const std::uint64_t stops = offset < in.map_bytes ? map_window(in.stop_map, offset) : 0;
        std::size_t stop, percent;
        if (__builtin_expect(stops != 0, 1)) {
            stop = lowest_bit(stops);
            const std::uint64_t percents = map_window(in.percent_map, offset) & bits_below(stop);
            // With no '%' this is 63, which is no place before the stop.
            percent = lowest_bit(percents | std::uint64_t{1} << 63);
        } else if (!find_far_stop(in, stop, percent)) {
            break;
        }
        const unsigned char* const text_end = in.data + stop;  // find_far_stop may have fetched a block
        const unsigned char* const next = text_end + 1;
        std::size_t used;
        if (*text_end == CR && stop + 1 < in.left && *next == '\n') {
            used = stop + 2;
        } else if (*text_end == '\n') {
            used = stop + 1;
        } else {
            break;  // a NUL, a lone CR, a CR whose line feed may lie in the next block, a tab
        }
        const char* const text = reinterpret_cast<const char*>(in.data);
        const std::size_t room = in.left;
        in.data += used;
        in.left -= used;
        ++next_line;
        if (stop == 0 || text[0] == '%') continue;  // comment and blank lines are skipped
        in.next_line = next_line;
        line.text = text;
        line.room = room < LINE_SIZE ? static_cast<int>(room) : LINE_SIZE;
        line.align = '\0';
        line.unnumbered = false;
        line.line_number = next_line - 1;
        line.option_at = -1;
        line.option_end = -1;
        line.comment_at = -1;
        // The text ends at the earliest of the option block's '<', the first '%' that begins a
        // character, and the line end.
        std::size_t length = stop;
        if (text[stop - 1] == '>') length = cut_option_block_view(text, stop, line);
        if (percent < length) {
            const std::size_t kept = cut_comment_view(text, length, percent);
            if (kept < length) line.comment_at = static_cast<int>(kept);
            length = kept;
        }
        line.length = static_cast<int>(length);
        return length > 0 && text[0] == '*' ? READ_STAR : READ_LINE;
    }
    in.next_line = next_line;
    forget_maps(in);  // the copy may fetch the next block
    return read_copied_line(in, line);
}
