// Reads a data file into the label data. Owns the input layer (DOS text rules applied by the
// program itself: every CR byte dropped, the first Ctrl-Z ends the file), the line reader that
// skips comment and blank lines and takes the option block and inline comment off a line (handing
// out a view into the input block where it can, a copy where it must), the directives that
// fill LabelData, and what the bytes of a Shift-JIS text are (lead and second bytes, kinds of
// double-byte codes). What the label data looks like on the card is up to the
// layout and tex modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "version.h"

constexpr int LINE_SIZE = 256;
constexpr int MAX_ENTRIES = 30;

constexpr unsigned char CTRL_Z = 0x1A;
constexpr unsigned char CR = 0x0D;

// What read_data_line found.
enum ReadResult {
    READ_END = -1,  // end of file or a read error: nothing more comes
    READ_LINE = 0,  // an ordinary line
    READ_STAR = 1,  // a '*' line, which ends a list, a title or a settings block
};

// The fields that a settings line's key selects.
enum SettingField {
    SETTING_NONE,
    SETTING_NUMBERING,
    SETTING_LIST_SIZE,
    SETTING_TITLE_SIZE,
    SETTING_SEAL_SIZE,
    SETTING_CASE_KIND,
    SETTING_SEAL_WIDTH,
    SETTING_SEAL_HEIGHT,
};

struct DataLine;

// One value line that a directive read, and what it did with it.
struct ValueLine {
    char letter;        // the directive's letter
    int index;          // list entry, title slot, or place of the line in its settings block
    ReadResult result;  // read_data_line's result for it
    const char* text;   // the line as delivered, NUL-terminated; empty at READ_END
    int setting;        // a settings line: the field its key selected, else SETTING_NONE
    double value;       // a settings line: the value stored in that field
    const DataLine* line;   // the line as read_data_line delivered it, with what the reader did to it
};

// Watches the reading without changing it: each piece that read_raw_line hands out (CR bytes
// dropped, NUL bytes kept, `length` bytes) and each value line that a directive takes. Either
// function may be null. quarn itself never sets one.
struct InputObserver {
    void* context;
    void (*piece)(void* context, const char* bytes, int length);
    void (*value_line)(void* context, const ValueLine& line);
};

// A line as read_data_line delivers it: option block, inline comment and line end taken off.
struct DataLine {
    const char* text;   // `length` bytes, not NUL-terminated; valid until the stream is read again
    int length;         // at most LINE_SIZE - 1
    int room;           // the bytes from `text` on that may be read, `length` or more
    char align;         // the option block's deciding letter, 'r' or 'c'; '\0' when it has neither
    bool unnumbered;    // the option block held a backslash
    // What the reader did, in bytes of the piece as read from its start (CR bytes dropped):
    long line_number;   // the physical line the piece lies on, from 1 (a long line's pieces share it)
    int comment_at;     // the '%' that began the inline comment the text was cut at, or -1
    int option_at;      // the option block's '<', or -1 when the line had none
    int option_end;     // one past the option block's '>', or -1
};

// Where the data file's bytes come from: an open file, read a block at a time into a block that
// the caller gives, or a block of memory. The stream hands out a line that lies whole in the
// block as a view into it; every other line is copied into `line` piece by piece.
constexpr std::size_t INPUT_BLOCK_SIZE = 64 * 1024;
// The bytes that the stream classifies at a time, as 64-bit words of one bit a byte.
constexpr std::size_t MAP_BYTES = 64 * 1024;
constexpr std::size_t MAP_WORDS = MAP_BYTES / 64;

struct InputStream {
    std::FILE* file;                    // null when reading from memory
    unsigned char* block;               // the caller's block for a file's bytes
    std::size_t block_size;
    const unsigned char* data;          // the bytes not yet handed out
    std::size_t left;                   // how many of them
    bool at_end;                        // end of file or Ctrl-Z seen: nothing more comes
    bool failed;                        // a read error: nothing more comes either
    bool copy_lines;                    // every line through the copying path (to compare the two)
    const InputObserver* observer;      // null unless someone watches; set after opening
    long piece_line;                    // the physical line of the last piece read_raw_line read, from 1
    long next_line;                     // the physical line that the next piece begins or goes on
    // The bytes from `map_start` on, classified 64 at a time: bit k of word i stands for byte
    // 64 i + k. A word past the last stays clear, so that two words can always be read.
    const unsigned char* map_start;
    std::size_t map_bytes;              // how many bytes the maps describe; 0: none
    std::uint64_t stop_map[MAP_WORDS + 1];      // control bytes below 0x10: line feeds, CRs, NULs
    std::uint64_t percent_map[MAP_WORDS + 1];   // '%' bytes
    char line[LINE_SIZE];               // a copied line
};

// Sets `in` up to read the open file `file` (opened in binary mode) through the `size` bytes
// at `block`, which must outlive the reading.
void open_input_file(InputStream& in, std::FILE* file, unsigned char* block, std::size_t size);
// Sets `in` up to read `size` bytes at `bytes`, which must outlive the reading.
void open_input_memory(InputStream& in, const void* bytes, std::size_t size);
// Marks the stream as failed, as a read error would: every later read returns nothing.
void fail_input(InputStream& in);

// Reads one line as fgets would on a DOS text stream: at most size - 1 bytes, up to and
// including the line feed, NUL-terminated (the bytes after the NUL, up to `size`, may change).
// Returns false when nothing could be read (end of file or read error); the buffer then holds
// what it held before, or what was read before an error. Each line read is reported to the
// stream's observer, if it has one.
bool read_raw_line(InputStream& in, char* line, int size);

// True for the first byte of a Shift-JIS double-byte character as quarn's reader takes it
// (0x81-0x9F, 0xE0-0xFF): the next byte belongs to it, whatever that byte is.
bool is_sjis_lead(unsigned char byte);
// True for a lead byte as the Japanese TeX reads it (0x81-0x9F, 0xE0-0xFC): it makes a character
// only with a second byte that is_sjis_trail accepts, and is a byte of its own otherwise.
bool is_sjis_pair_lead(unsigned char byte);
// True for a valid second byte of a double-byte character (0x40-0x7E, 0x80-0xFC).
bool is_sjis_trail(unsigned char byte);
// True for a half-width katakana byte (0xA1-0xDF), a character of one byte.
bool is_halfwidth_katakana(unsigned char byte);

// Where a well-formed double-byte code lies.
enum SjisCodeKind {
    SJIS_JIS_X_0208,        // a character of JIS X 0208
    SJIS_NEC_ROW_13,        // NEC's special characters (row 13)
    SJIS_NEC_SELECTED_IBM,  // NEC-selected IBM extensions (lead bytes 0xED, 0xEE)
    SJIS_IBM_EXTENSION,     // IBM extensions (lead bytes 0xFA-0xFC)
    SJIS_USER_DEFINED,      // the user-defined area (lead bytes 0xF0-0xF9)
    SJIS_UNASSIGNED,        // a cell of JIS X 0208 that holds no character
};
// The kind of the code `lead` `trail`, where is_sjis_pair_lead(lead) and is_sjis_trail(trail).
SjisCodeKind classify_sjis_code(unsigned char lead, unsigned char trail);

// True when the byte at `at` of `text` begins a character: a walk from the text's start that
// takes a lead byte and the byte after it as one character stops there.
bool starts_character(const char* text, std::size_t at);

// Where the option block at the very end of the `length` bytes of `line` opens (its '<'), or -1
// when the line ends in none: what read_data_line takes off, for those that write a line.
long option_block_start(const char* line, long length);

// Reads the next line that is neither a comment line nor a blank line into `line`, its option
// block, inline comment and line end taken off. Returns READ_END (and an empty line), READ_STAR
// or READ_LINE. The line is a view into the stream's block where it lies there whole, else a
// copy in the stream; either way it is the same line.
ReadResult read_data_line(InputStream& in, DataLine& line);

struct TrackEntry {
    char text[LINE_SIZE];
    char align[2];              // "l", "r" or empty (centred)
    std::int16_t unnumbered;    // 1: the entry gets no track number
    char number[4];             // "", "1." to "30."
};

struct SideList {
    TrackEntry entries[MAX_ENTRIES];
    std::int16_t count;
};

struct PrintSettings {
    std::int16_t numbering;
    std::int16_t list_size;
    std::int16_t title_size;
    std::int16_t seal_size;
    std::int16_t case_kind;
    double seal_width;
    double seal_height;
};

constexpr int SIDE_A = 0;
constexpr int SIDE_B = 1;

struct LabelData {
    char title_lines[2][LINE_SIZE];
    std::int16_t title_last;        // 0: one title line, 1: two
    char title_separator[2];        // "/" or empty, between the title lines on the seals
    char date_text[LINE_SIZE];
    char bias_text[LINE_SIZE];
    char nr_text[LINE_SIZE];
    char source_text[LINE_SIZE];
    SideList sides[2];
    PrintSettings settings;
};

// Puts `data` into its empty state, with the settings a data file starts with.
void init_label_data(LabelData& data);

// Carries out the directive that `line` (as read_data_line delivered it) selects by its second
// byte, reading the directive's value lines from `in`. A line that selects nothing changes
// nothing and reads nothing.
void apply_directive(InputStream& in, LabelData& data, const DataLine& line);

// Reads the whole data file from `in` into `data`, which it first puts into its empty state:
// every directive line and the value lines it takes. False on a read error.
bool read_label_data(InputStream& in, LabelData& data);

// The value of a "w" or "h" settings line: the longest prefix of `text` (after white space)
// that is a decimal number, as a double; 0.0 when there is none. Independent of the locale.
double parse_decimal(const char* text);
// The same, and sets `used` to the bytes of `text` that the number took, white space before
// it included; 0 when there is no number.
double parse_decimal(const char* text, std::size_t& used);
// The same for the `length` bytes at `text`, which need no NUL after them.
double parse_decimal(const char* text, std::size_t length, std::size_t& used);
