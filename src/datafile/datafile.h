// Reads a data file into the label data. Owns the input layer (DOS text rules applied by the
// program itself: every CR byte dropped, the first Ctrl-Z ends the file), the line reader that
// skips comment and blank lines and takes the option block and inline comment off a line, and
// the directives that fill LabelData, and what the bytes of a Shift-JIS text are (lead and second
// bytes, kinds of double-byte codes). What the label data looks like on the card is up to the
// layout and tex modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The version shown on the console, in the document's header and on the card's stamp.
constexpr char VERSION_TEXT[] = "1.06";

constexpr int LINE_SIZE = 256;
constexpr int MAX_ENTRIES = 30;

constexpr unsigned char CTRL_Z = 0x1A;
constexpr unsigned char CR = 0x0D;

// Results of read_data_line.
constexpr int READ_END = -1;    // end of file or a read error
constexpr int READ_LINE = 0;    // an ordinary line
constexpr int READ_STAR = 1;    // a '*' line, which ends a list, a title or a settings block

// Where the data file's bytes come from: an open file or a block of memory. The layer keeps a
// block of the file in `block` and hands out lines from it.
constexpr std::size_t INPUT_BLOCK_SIZE = 64 * 1024;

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

// One value line that a directive read, and what it did with it.
struct ValueLine {
    char letter;        // the directive's letter
    int index;          // list entry, title slot, or place of the line in its settings block
    int result;         // read_data_line's result for it
    const char* text;   // the line as delivered; empty at READ_END
    int setting;        // a settings line: the field its key selected, else SETTING_NONE
    double value;       // a settings line: the value stored in that field
};

// Watches the reading without changing it: each piece that read_raw_line hands out (CR bytes
// dropped, NUL bytes kept, `length` bytes) and each value line that a directive takes. Either
// function may be null. quarn itself never sets one.
struct InputObserver {
    void* context;
    void (*piece)(void* context, const char* bytes, int length);
    void (*value_line)(void* context, const ValueLine& line);
};

struct InputStream {
    std::FILE* file;                    // null when reading from memory
    const unsigned char* data;          // the bytes not yet handed out
    std::size_t left;                   // how many of them
    bool at_end;                        // end of file or Ctrl-Z seen: nothing more comes
    bool failed;                        // a read error: nothing more comes either
    const InputObserver* observer;      // null unless someone watches; set after opening
    unsigned char block[INPUT_BLOCK_SIZE];
};

// Sets `in` up to read the open file `file` (opened in binary mode).
void open_input_file(InputStream& in, std::FILE* file);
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

// Reads the next line that is neither a comment line nor a blank line into `line`, takes off
// its option block (into `align` and `unnumbered`), inline comment and line end. Returns
// READ_END, READ_STAR or READ_LINE. `unnumbered` is set to 0 first; `align` is changed only
// by an option block's 'r' or 'c'.
int read_data_line(char* line, int size, char* align, std::int16_t& unnumbered, InputStream& in);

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
void apply_directive(LabelData& data, const char* line, InputStream& in);

// The value of a "w" or "h" settings line: the longest prefix of `text` (after white space)
// that is a decimal number, as a double; 0.0 when there is none. Independent of the locale.
double parse_decimal(const char* text);
// The same, and sets `used` to the bytes of `text` that the number took, white space before
// it included; 0 when there is no number.
double parse_decimal(const char* text, std::size_t& used);
