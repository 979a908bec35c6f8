// The checks of quarn-check, run while the datafile module reads the file as quarn would.
#include "check.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "../datafile/datafile.h"
#include "../driver/driver.h"
#include "../layout/layout.h"

namespace {

constexpr int MAX_FINDINGS = 400;
constexpr std::size_t MESSAGE_SIZE = 1024;
constexpr std::size_t QUOTE_SIZE = 40;      // the start of a line's rest, quoted
constexpr int PIECE_SIZE = LINE_SIZE - 1;   // the most that one read delivers

// ---- findings, kept until the file is read so that they come out in line order

struct Finding {
    long line;
    char message[MESSAGE_SIZE];
};

struct FindingList {
    Finding items[MAX_FINDINGS];
    int order[MAX_FINDINGS];
    int count;
    int dropped;
    long first_dropped_line;
};

FindingList findings;

void clear_findings() {
    findings.count = 0;
    findings.dropped = 0;
    findings.first_dropped_line = 0;
}

// Returns the finding's index, or -1 when there was no room for it.
int add_finding(long line, const char* format, ...) __attribute__((format(printf, 2, 3)));
int add_finding(long line, const char* format, ...) {
    if (findings.count == MAX_FINDINGS) {
        if (findings.dropped++ == 0) findings.first_dropped_line = line;
        return -1;
    }
    const int index = findings.count++;
    Finding& finding = findings.items[index];
    finding.line = line;
    va_list args;
    va_start(args, format);
    std::vsnprintf(finding.message, sizeof finding.message, format, args);
    va_end(args);
    return index;
}

// Adds to the end of a finding's message, as far as it has room.
void extend_finding(int index, const char* format, ...) __attribute__((format(printf, 2, 3)));
void extend_finding(int index, const char* format, ...) {
    if (index < 0) return;
    char* message = findings.items[index].message;
    const std::size_t used = std::strlen(message);
    va_list args;
    va_start(args, format);
    std::vsnprintf(message + used, MESSAGE_SIZE - used, format, args);
    va_end(args);
}

void sink_printf(FindingSink& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sink_printf(FindingSink& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (out.file != nullptr) {
        std::vfprintf(out.file, format, args);
    } else if (out.memory_used < out.memory_size) {
        const std::size_t room = out.memory_size - out.memory_used;
        const int wanted = std::vsnprintf(out.memory + out.memory_used, room, format, args);
        if (wanted >= 0 && static_cast<std::size_t>(wanted) < room) {
            out.memory_used += static_cast<std::size_t>(wanted);
        } else {
            out.memory[out.memory_used] = '\0';  // a finding that does not fit is dropped whole
        }
    }
    va_end(args);
}

void write_findings(const char* name, FindingSink& out) {
    for (int i = 0; i < findings.count; ++i) findings.order[i] = i;
    // The index breaks ties, so that findings on one line keep the order they were made in.
    std::sort(findings.order, findings.order + findings.count, [](int a, int b) {
        const long line_a = findings.items[a].line, line_b = findings.items[b].line;
        return line_a != line_b ? line_a < line_b : a < b;
    });
    long last_line = 0;
    for (int i = 0; i < findings.count; ++i) {
        const Finding& finding = findings.items[findings.order[i]];
        sink_printf(out, "%s:%ld: warning: %s\n", name, finding.line, finding.message);
        ++out.count;
        last_line = finding.line;
    }
    if (findings.dropped > 0) {
        // Findings are made a little out of line order, so the first one dropped may lie before
        // the last one shown: the tally stands after both, and names where the dropped ones begin.
        const long first = findings.first_dropped_line;
        sink_printf(out, "%s:%ld: warning: %d more %s not shown, the first on line %ld\n", name,
                    first > last_line ? first : last_line, findings.dropped,
                    findings.dropped == 1 ? "finding is" : "findings are", first);
        ++out.count;
    }
}

// ---- bytes and texts

struct ByteText {
    char text[8];
};

// A byte as the messages show it: a visible ASCII character in quotes, anything else in hex.
ByteText describe_byte(unsigned char byte) {
    ByteText shown;
    if (byte > 0x20 && byte < 0x7F) {
        std::snprintf(shown.text, sizeof shown.text, "'%c'", byte);
    } else {
        std::snprintf(shown.text, sizeof shown.text, "0x%02X", byte);
    }
    return shown;
}

unsigned char byte_at(const char* text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

bool is_blank(unsigned char byte) {
    return byte == ' ' || byte == '\t';
}

bool is_digit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

bool is_ascii_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool holds_only_blanks(const char* text) {
    if (text[0] == '\0') return false;
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        if (!is_blank(byte_at(text, i))) return false;
    }
    return true;
}

// Copies whole characters from the start of `bytes` (up to a NUL or a line end) into `out`,
// with "..." when they do not all fit. A lead byte right before the line end or a NUL is quoted
// alone: the line ends there for quarn, and a finding is one line.
void quote_start(char* out, std::size_t size, const char* bytes, std::size_t length) {
    const std::size_t room = size - 4;  // for "..." and the NUL
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < length && bytes[pos] != '\0' && bytes[pos] != '\n') {
        const bool pair = is_sjis_lead(byte_at(bytes, pos)) && pos + 1 < length && bytes[pos + 1] != '\0' &&
                          bytes[pos + 1] != '\n';
        const std::size_t width = pair ? 2 : 1;
        if (used + width > room) {
            std::memcpy(out + used, "...", 3);
            used += 3;
            break;
        }
        std::memcpy(out + used, bytes + pos, width);
        used += width;
        pos += width;
    }
    out[used] = '\0';
}

// The directive that a letter selects, as the messages name it; null for none.
const char* directive_name(unsigned char letter) {
    switch (letter) {
    case 'A': return "side A list";
    case 'B': return "side B list";
    case 'D': return "recording date";
    case 'I': return "tape bias";
    case 'N': return "noise reduction";
    case 'P': return "print settings";
    case 'S': return "source";
    case 'T': return "album title";
    default: return nullptr;
    }
}

// Two characters, the second a directive letter, blanks after them at most: what a user writes
// to start a directive, whatever the line is read as.
bool looks_like_directive_line(const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && is_blank(byte_at(text, length - 1))) --length;
    return length == 2 && !is_sjis_lead(byte_at(text, 0)) && directive_name(byte_at(text, 1)) != nullptr;
}

// A '*' line that selects nothing on purpose: the habit of ending every block with one.
bool is_lone_star(const char* text) {
    if (text[0] != '*') return false;
    for (std::size_t i = 1; text[i] != '\0'; ++i) {
        if (!is_blank(byte_at(text, i))) return false;
    }
    return true;
}

// ---- Shift-JIS

bool is_trail_byte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool is_halfwidth_katakana(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

// The JIS X 0208 cells of rows 1 to 8 that hold a character.
struct CellRange {
    int row;
    int first;
    int last;
};
const CellRange SYMBOL_CELLS[] = {
    {1, 1, 94},  {2, 1, 14},  {2, 26, 33}, {2, 42, 48}, {2, 60, 74}, {2, 82, 89},
    {2, 94, 94}, {3, 16, 25}, {3, 33, 58}, {3, 65, 90}, {4, 1, 83},  {5, 1, 86},
    {6, 1, 24},  {6, 33, 56}, {7, 1, 33},  {7, 49, 81}, {8, 1, 32},
};

bool is_assigned_cell(int row, int cell) {
    if (row <= 8) {
        for (const CellRange& range : SYMBOL_CELLS) {
            if (range.row == row && cell >= range.first && cell <= range.last) return true;
        }
        return false;
    }
    if (row == 47) return cell <= 51;  // the last cell of the first kanji level
    if (row == 84) return cell <= 6;   // the last cell of the second kanji level
    return row >= 16 && row <= 83;
}

// What a well-formed double-byte code is when it lies outside JIS X 0208, or null when it
// is a character of JIS X 0208. `lead` is 0x81-0x9F or 0xE0-0xFC, `trail` a valid second byte.
const char* outside_jis_kind(unsigned char lead, unsigned char trail) {
    if (lead >= 0xF0 && lead <= 0xF9) return "a user-defined character";
    if (lead >= 0xFA) return "an IBM extension character";
    if (lead == 0xED || lead == 0xEE) return "an NEC-selected IBM extension character";
    int row = lead <= 0x9F ? (lead - 0x81) * 2 + 1 : (lead - 0xE0) * 2 + 63;
    int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9E;
    } else {
        cell = trail <= 0x7E ? trail - 0x3F : trail - 0x40;
    }
    if (row == 13) return "an NEC special character (row 13)";
    return is_assigned_cell(row, cell) ? nullptr : "an unassigned code";
}

// ---- the state of one check

enum Capacity { CAPACITY_NONE, CAPACITY_LIST_A, CAPACITY_LIST_B, CAPACITY_TITLE };

struct Checker {
    // The physical line of the last piece, and what is known of that line so far.
    long line;
    long next_line;
    bool mid_line;          // the last piece did not end its physical line
    int piece_index;        // of the last piece within its physical line
    long line_bytes;        // line end not counted
    bool line_is_comment;
    bool nul_seen;
    char rest_start[QUOTE_SIZE];    // the start of the second piece of a long line
    bool split_pending;     // the last piece ended in the lead byte of a character cut in two
    unsigned char split_lead;
    bool piece_split;       // the last piece is the first half of such a cut
    char piece[LINE_SIZE];  // the last piece as read, NUL bytes kept
    int piece_length;

    // The directive line being carried out.
    char directive[LINE_SIZE];
    long directive_line;
    unsigned char selected;     // the letter of the directive that it started, 0 for none
    Capacity capacity;          // the directive stopped because it was full
    Capacity spill;             // the full list or title whose surplus lines are being read
    bool spilling;
    int idle_finding;           // the finding on the first of a run of directive lines that do nothing
    int idle_after;             // how many more lines that run has
    long idle_last_line;

    // Where the printed texts came from.
    long title_line[2];
    long entry_line[2][MAX_ENTRIES];
};

void start_checker(Checker& c) {
    std::memset(&c, 0, sizeof c);
    c.next_line = 1;
    c.idle_finding = -1;
}

// ---- byte-level checks on the pieces that the reader hands out

void finish_physical_line(Checker& c) {
    if (c.split_pending) {
        add_finding(c.line,
                    "a double-byte character is cut at the 255-byte piece boundary: its lead byte 0x%02X ends "
                    "one piece and the line ends after it, so the character is broken",
                    c.split_lead);
        c.split_pending = false;
    }
    if (c.line_bytes > PIECE_SIZE) {
        const long pieces = (c.line_bytes + PIECE_SIZE - 1) / PIECE_SIZE;
        add_finding(c.line,
                    "this line is %ld bytes long, more than the 255 that quarn reads at once: it is read in %ld "
                    "pieces, each taken as a line of its own, so the bytes from byte 256 on (\"%s\") are read "
                    "as a separate line%s",
                    c.line_bytes, pieces, c.rest_start, c.line_is_comment ? " and are no comment any more" : "");
    }
    c.mid_line = false;
}

void watch_piece(Checker& c, const char* bytes, int length) {
    if (c.mid_line) {
        ++c.piece_index;
    } else {
        c.line = c.next_line++;
        c.piece_index = 0;
        c.line_bytes = 0;
        c.line_is_comment = length > 0 && bytes[0] == '%';
        c.nul_seen = false;
        c.rest_start[0] = '\0';
    }
    const bool line_end = length > 0 && bytes[length - 1] == '\n';
    const int content = length - (line_end ? 1 : 0);
    if (c.split_pending) {
        if (content > 0) {
            add_finding(c.line,
                        "a double-byte character is cut at the 255-byte piece boundary: its lead byte 0x%02X "
                        "ends one piece and its second byte 0x%02X begins the next, so both halves are broken",
                        c.split_lead, byte_at(bytes, 0));
            c.split_pending = false;
        }
        // A piece that is only the line end leaves the lead byte alone at the line's end.
    }
    if (c.piece_index == 1) quote_start(c.rest_start, sizeof c.rest_start, bytes, static_cast<std::size_t>(length));
    c.line_bytes += content;
    const void* nul = std::memchr(bytes, '\0', static_cast<std::size_t>(length));
    if (nul != nullptr && !c.nul_seen) {
        const long column = static_cast<long>(c.piece_index) * PIECE_SIZE +
                            (static_cast<const char*>(nul) - bytes) + 1;
        add_finding(c.line,
                    "a NUL byte (0x00) at byte %ld cuts this line there: quarn never sees the bytes after it", column);
        c.nul_seen = true;
    }
    std::memcpy(c.piece, bytes, static_cast<std::size_t>(length));
    c.piece[length] = '\0';
    c.piece_length = length;

    // A full piece whose last byte is a lead byte, counted as the reader walks the piece, has
    // the second byte of that character in the next piece.
    c.piece_split = false;
    if (!line_end && length == PIECE_SIZE) {
        int pos = 0;
        while (pos < length - 1) pos += is_sjis_lead(byte_at(bytes, static_cast<std::size_t>(pos))) ? 2 : 1;
        if (pos == length - 1 && is_sjis_lead(byte_at(bytes, static_cast<std::size_t>(pos)))) {
            c.split_pending = true;
            c.split_lead = byte_at(bytes, static_cast<std::size_t>(pos));
            c.piece_split = true;
        }
    }
    c.mid_line = !line_end;
    if (line_end) finish_physical_line(c);
}

// ---- checks on a text that ends up in the document

void check_characters(const Checker& c, long line, const char* what, const char* text) {
    const std::size_t length = std::strlen(text);
    std::size_t kana_at = length, kana_length = 0;
    std::size_t outside_at = length;
    const char* outside_kind = nullptr;
    int outside_count = 0;
    char invalid[160] = "";
    int invalid_count = 0;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_lead(byte)) {
            if (pos + 1 >= length) {
                // The cut at a piece boundary has its own finding.
                if (!c.piece_split && invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid, "the lead byte 0x%02X ends the text without its second byte",
                                  byte);
                }
                break;
            }
            const unsigned char trail = byte_at(text, pos + 1);
            const char* kind = nullptr;
            if (byte >= 0xFD) {
                if (invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid, "the byte 0x%02X is no Shift-JIS character", byte);
                }
            } else if (!is_trail_byte(trail)) {
                if (invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid,
                                  "the lead byte 0x%02X is followed by 0x%02X, which is no second byte", byte, trail);
                }
            } else {
                kind = outside_jis_kind(byte, trail);
            }
            if (kind != nullptr && outside_count++ == 0) {
                outside_at = pos;
                outside_kind = kind;
            }
            pos += 2;
            continue;
        }
        if (is_halfwidth_katakana(byte)) {
            if (kana_at == length) {
                kana_at = pos;
                while (pos < length && is_halfwidth_katakana(byte_at(text, pos))) ++pos;
                kana_length = pos - kana_at;
                continue;
            }
        } else if (byte == 0x80 || byte == 0xA0) {
            if (invalid_count++ == 0) {
                std::snprintf(invalid, sizeof invalid, "the byte 0x%02X is no Shift-JIS character", byte);
            }
        }
        ++pos;
    }
    if (kana_at < length) {
        char run[LINE_SIZE];
        std::memcpy(run, text + kana_at, kana_length);
        run[kana_length] = '\0';
        add_finding(line,
                    "%s \"%s\": the half-width katakana \"%s\" (from byte 0x%02X) will not print as meant: "
                    "pLaTeX has no half-width katakana, so write them full-width",
                    what, text, run, byte_at(text, kana_at));
    }
    if (outside_at < length) {
        add_finding(line,
                    "%s \"%s\": the double-byte character \"%.2s\" (0x%02X 0x%02X) is %s, outside JIS X 0208, "
                    "so pLaTeX will not print it as meant%s",
                    what, text, text + outside_at, byte_at(text, outside_at), byte_at(text, outside_at + 1),
                    outside_kind, outside_count > 1 ? " (and so are others in this text)" : "");
    }
    if (invalid_count > 0) {
        add_finding(line, "%s \"%s\": invalid Shift-JIS: %s%s", what, text, invalid,
                    invalid_count > 1 ? " (and there is more of the kind in this text)" : "");
    }
}

struct Special {
    unsigned char byte;
    const char* effect;
};
const Special SPECIALS[] = {
    {'&', "LaTeX stops with an error here; write \\& to print it"},
    {'#', "LaTeX stops with an error here; write \\# to print it"},
    {'$', "it starts math mode, so what follows is set as a formula or LaTeX stops with an error; write \\$ to "
          "print it"},
    {'_', "it works only in math mode, so LaTeX stops with an error; write \\_ to print it"},
    {'^', "it works only in math mode, so LaTeX stops with an error; write \\^{} to print it"},
    {'~', "it prints as a space, not as a tilde; write \\~{} to print a tilde"},
};
constexpr int SPECIAL_COUNT = sizeof SPECIALS / sizeof SPECIALS[0];

void check_tex(long line, const char* what, const char* text) {
    const std::size_t length = std::strlen(text);
    bool seen[SPECIAL_COUNT] = {};
    int depth = 0;
    bool unopened = false;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_lead(byte)) {
            pos += 2;
            continue;
        }
        if (byte == '\\') {
            if (pos + 1 == length) {
                add_finding(line,
                            "%s \"%s\": the text ends with a backslash, which takes the '}' that quarn writes after "
                            "the text: LaTeX stops with an error",
                            what, text);
                break;
            }
            // An escaped character, or the first letter of a command, is no special character.
            pos += is_sjis_lead(byte_at(text, pos + 1)) ? 3 : 2;
            continue;
        }
        if (byte == '{') ++depth;
        if (byte == '}') {
            if (depth == 0) {
                unopened = true;
            } else {
                --depth;
            }
        }
        for (int i = 0; i < SPECIAL_COUNT; ++i) {
            if (byte == SPECIALS[i].byte && !seen[i]) {
                seen[i] = true;
                add_finding(line, "%s \"%s\": '%c' is a TeX special character: %s", what, text, byte,
                            SPECIALS[i].effect);
            }
        }
        ++pos;
    }
    if (unopened || depth > 0) {
        add_finding(line,
                    "%s \"%s\": the braces do not balance (%s): LaTeX stops with an error or mixes up the box that "
                    "quarn writes around the text",
                    what, text, unopened ? "a '}' has no '{' before it" : "a '{' is never closed");
    }
}

// Every text that goes into the document: title lines, the four data fields, track entries.
void check_printed_text(const Checker& c, long line, const char* what, const char* text) {
    if (holds_only_blanks(text)) {
        add_finding(line,
                    "%s \"%s\" holds only blanks: a line of blanks is no blank line, so it is not skipped but taken "
                    "as this value",
                    what, text);
    }
    check_characters(c, line, what, text);
    check_tex(line, what, text);
}

// The option block that the reader took off the last piece, between `open` (its '<') and the
// '>' at the line's last position. False when the line had none.
bool find_taken_block(const Checker& c, const char* text, std::size_t& open, std::size_t& close) {
    const std::size_t cut = std::strlen(text);
    const std::size_t length = std::strlen(c.piece);  // the reader sees no further than a NUL
    if (cut >= length || c.piece[cut] != '<') return false;
    std::size_t last = length - 1;
    if (c.piece[last] == '\n') --last;
    open = cut;
    close = last;
    return true;
}

// A '<' with option letters and a '>' that is not at the end of the line: printed as text.
void check_loose_block(const Checker& c, long line, const char* what, const char* text) {
    const std::size_t length = std::strlen(text);
    for (std::size_t pos = 0; pos < length; pos += is_sjis_lead(byte_at(text, pos)) ? 2 : 1) {
        if (text[pos] != '<') continue;
        std::size_t end = pos + 1;
        bool letters = false;
        while (end < length && (text[end] == 'r' || text[end] == 'c' || text[end] == '\\' || text[end] == ' ')) {
            letters = letters || text[end] != ' ';
            ++end;
        }
        if (!letters || end >= length || text[end] != '>') continue;
        char block[LINE_SIZE];
        std::memcpy(block, text + pos, end - pos + 1);
        block[end - pos + 1] = '\0';
        // What stands after the block on the line as read: the text's bytes are those of the piece.
        char after[QUOTE_SIZE];
        quote_start(after, sizeof after, c.piece + end + 1, std::strlen(c.piece + end + 1));
        add_finding(line,
                    "%s \"%s\": \"%s\" is not at the very end of the line (\"%s\" follows it), so it is no option "
                    "block and is printed as text",
                    what, text, block, after);
        return;
    }
}

void check_track_block(const Checker& c, long line, const char* what, const char* text) {
    check_loose_block(c, line, what, text);
    std::size_t open = 0, close = 0;
    if (!find_taken_block(c, text, open, close)) return;
    char block[LINE_SIZE];
    std::memcpy(block, c.piece + open, close - open + 1);
    block[close - open + 1] = '\0';
    bool reported = false;
    bool other_bytes = false;
    std::size_t pos = open + 1;
    while (pos < close) {
        const unsigned char byte = byte_at(c.piece, pos);
        if (is_sjis_lead(byte) && pos + 1 < close) {
            const unsigned char trail = byte_at(c.piece, pos + 1);
            const char* acts = trail == 'r'    ? "the letter 'r': the track is set flush right"
                               : trail == 'c'  ? "the letter 'c': the track is centred"
                               : trail == '\\' ? "a backslash: the track gets no number"
                                               : nullptr;
            if (acts != nullptr) {
                add_finding(line,
                            "%s: the option block \"%s\" holds the double-byte character \"%.2s\" (0x%02X 0x%02X), "
                            "whose second byte counts as %s",
                            what, block, c.piece + pos, byte, trail, acts);
                reported = true;
            }
            other_bytes = true;
            pos += 2;
            continue;
        }
        if (byte != 'r' && byte != 'c' && byte != '\\' && byte != ' ') other_bytes = true;
        ++pos;
    }
    if (other_bytes && !reported) {
        add_finding(line,
                    "%s \"%s\": the line ends in \"%s\", which is taken off as an option block; only its 'r', 'c' "
                    "and '\\' act, the rest is lost",
                    what, text, block);
    }
}

// Lines other than track lines lose an option block too, and nothing comes of its letters.
void check_untracked_block(const Checker& c, long line, const char* what, const char* text) {
    std::size_t open = 0, close = 0;
    if (!find_taken_block(c, text, open, close)) return;
    char block[LINE_SIZE];
    std::memcpy(block, c.piece + open, close - open + 1);
    block[close - open + 1] = '\0';
    add_finding(line,
                "%s \"%s\": the line ends in \"%s\", which is taken off as an option block and does nothing: only "
                "track lines have option blocks",
                what, text, block);
}

// ---- what the directives do with their value lines

// A '*' line that ends a block is consumed by it, so a directive that it names never runs.
void check_block_end(const Checker& c, const char* block, const char* text) {
    const char* name = directive_name(byte_at(text, 1));
    if (name == nullptr) return;
    add_finding(c.line,
                "the '*' line \"%s\" ends the %s and is consumed by it, so the %s directive that it names does not "
                "run; put a line with a lone '*' before it",
                text, block, name);
}

void watch_single_value(Checker& c, const ValueLine& value) {
    const char* name = directive_name(static_cast<unsigned char>(value.letter));
    if (value.result == READ_END) {
        add_finding(c.directive_line, "the %s directive has no value line: the file ends after it", name);
        return;
    }
    if (value.result == READ_STAR) {
        const char* named = directive_name(byte_at(value.text, 1));
        char also[80] = "";
        if (named != nullptr) std::snprintf(also, sizeof also, ", and the %s directive that it names does not run", named);
        add_finding(c.line,
                    "the %s directive takes the '*' line \"%s\" as its value, since a one-line directive takes the "
                    "next line whatever it holds%s",
                    name, value.text, also);
        return;
    }
    check_printed_text(c, c.line, name, value.text);
    check_untracked_block(c, c.line, name, value.text);
}

void watch_title_line(Checker& c, const ValueLine& value) {
    const int slot = value.index;
    if (value.result != READ_END) c.title_line[slot] = c.line;
    if (value.result == READ_END) {
        if (slot == 0) add_finding(c.directive_line, "the album title directive has no title line: the file ends after it");
        return;
    }
    if (value.result == READ_STAR) {
        if (slot == 1) {
            check_block_end(c, "one-line album title", value.text);
            return;
        }
        const char* named = directive_name(byte_at(value.text, 1));
        char also[80] = "";
        if (named != nullptr) std::snprintf(also, sizeof also, ", and the %s directive that it names does not run", named);
        add_finding(c.line, "the album title's first line is the '*' line \"%s\", which becomes the title's text%s",
                    value.text, also);
        return;
    }
    const char* what = slot == 0 ? "title line 1" : "title line 2";
    check_printed_text(c, c.line, what, value.text);
    check_untracked_block(c, c.line, what, value.text);
    if (slot == 1) {
        c.capacity = CAPACITY_TITLE;
        if (looks_like_directive_line(value.text)) {
            add_finding(c.line,
                        "\"%s\" looks like a directive line, but the album title takes it as its second line; end a "
                        "one-line title with a '*' line",
                        value.text);
        }
    }
}

void watch_entry(Checker& c, const ValueLine& value) {
    const int side = value.letter == 'A' ? SIDE_A : SIDE_B;
    if (value.result != READ_END) c.entry_line[side][value.index] = c.line;
    if (value.result == READ_STAR) {
        check_block_end(c, side == SIDE_A ? "side A list" : "side B list", value.text);
        return;
    }
    if (value.result != READ_LINE) return;
    char what[32];
    std::snprintf(what, sizeof what, "side %c track %d", value.letter, value.index + 1);
    check_printed_text(c, c.line, what, value.text);
    check_track_block(c, c.line, what, value.text);
    if (looks_like_directive_line(value.text)) {
        add_finding(c.line,
                    "\"%s\" looks like a directive line, but the side %c list takes it as a track; end the list with "
                    "a '*' line first",
                    value.text, value.letter);
    }
    if (value.index == MAX_ENTRIES - 1) c.capacity = side == SIDE_A ? CAPACITY_LIST_A : CAPACITY_LIST_B;
}

const char* setting_name(int setting) {
    switch (setting) {
    case SETTING_NUMBERING: return "the numbering";
    case SETTING_LIST_SIZE: return "the track lists' size code";
    case SETTING_TITLE_SIZE: return "the title's size code";
    case SETTING_SEAL_SIZE: return "the seals' size code";
    case SETTING_CASE_KIND: return "the case kind";
    case SETTING_SEAL_WIDTH: return "the seal width";
    case SETTING_SEAL_HEIGHT: return "the seal height";
    default: return "";
    }
}

// The value stands at the fourth character; a digit at the third is a value one place early.
const char* value_place_hint(const char* text) {
    const std::size_t length = std::strlen(text);
    return length >= 3 && is_digit(byte_at(text, 2)) ? " (the value must start at the fourth character)" : "";
}

void check_setting_key(const Checker& c, const char* text) {
    const unsigned char key = byte_at(text, 1);
    if (looks_like_directive_line(text)) {
        add_finding(c.line,
                    "\"%s\" looks like a directive line, but inside the print settings block it is a settings line "
                    "with key '%c' and does nothing: the %s directive does not run (end the settings block with a "
                    "'*' line before it)",
                    text, key, directive_name(key));
        return;
    }
    const char* known = std::strchr("NSTACWH", key);
    if (key != '\0' && known != nullptr) {
        add_finding(c.line, "settings line \"%s\": key '%c' selects no setting: keys are lower case ('%c')", text, key,
                    key - 'A' + 'a');
        return;
    }
    add_finding(c.line, "settings line \"%s\": its key (second character) %s selects no setting, so the line does nothing",
                text, describe_byte(key).text);
}

void check_digit_setting(const Checker& c, const ValueLine& value) {
    const char* text = value.text;
    const std::size_t length = std::strlen(text);
    const int stored = static_cast<int>(value.value);
    const char* name = setting_name(value.setting);
    const unsigned char digit = length >= 4 ? byte_at(text, 3) : '\0';
    if (!is_digit(digit)) {
        char reason[96];
        if (length < 4) {
            std::snprintf(reason, sizeof reason, "the line has no fourth character, where the value stands");
        } else {
            std::snprintf(reason, sizeof reason, "the value %s (fourth character) is not a digit", describe_byte(digit).text);
        }
        const char* effect = value.setting == SETTING_NUMBERING ? ", so the tracks get no numbers"
                             : value.setting == SETTING_CASE_KIND ? ", which is no case kind: quarn draws the normal case"
                                                                  : ", which selects no size: the size in force before stays";
        add_finding(c.line, "settings line \"%s\": %s%s: %s becomes %d%s", text, reason, value_place_hint(text), name,
                    stored, effect);
        return;
    }
    if (value.setting == SETTING_CASE_KIND && stored > CASE_SLIM_NO_DATA) {
        add_finding(c.line,
                    "settings line \"%s\": case kind %d is none of 0 (normal case), 1 (slim case with data band) and 2 "
                    "(slim case without data band): quarn draws the normal case",
                    text, stored);
    }
    const char* rest = text + 4;
    while (is_blank(static_cast<unsigned char>(*rest))) ++rest;
    if (*rest != '\0') {
        add_finding(c.line, "settings line \"%s\": only the first character of the value counts: %s is %d, and \"%s\" is ignored",
                    text, name, stored, text + 4);
    }
}

void check_measure_setting(const Checker& c, const ValueLine& value) {
    const char* text = value.text;
    const char* value_text = std::strlen(text) >= 4 ? text + 3 : "";
    std::size_t used = 0;
    parse_decimal(value_text, used);
    const char* rest = value_text + used;
    while (is_blank(static_cast<unsigned char>(*rest))) ++rest;
    const char* name = setting_name(value.setting);
    if (!(value.value > 0.0)) {
        add_finding(c.line, "settings line \"%s\": %s \"%s\" is not a positive number%s: it becomes %.2f mm", text, name,
                    value_text, value_place_hint(text), value.value);
        return;
    }
    if (*rest != '\0') {
        add_finding(c.line, "settings line \"%s\": the text \"%s\" after the number is ignored: %s is %.2f mm", text, rest,
                    name, value.value);
    }
}

void watch_setting(Checker& c, const ValueLine& value) {
    if (value.result == READ_STAR) {
        check_block_end(c, "print settings block", value.text);
        return;
    }
    if (value.result != READ_LINE) return;
    if (std::strlen(value.text) < 2) {
        add_finding(c.line, "settings line \"%s\" has no key (the second character), so it does nothing", value.text);
        return;
    }
    switch (value.setting) {
    case SETTING_NONE: check_setting_key(c, value.text); break;
    case SETTING_SEAL_WIDTH:
    case SETTING_SEAL_HEIGHT: check_measure_setting(c, value); break;
    default: check_digit_setting(c, value); break;
    }
}

void watch_value_line(Checker& c, const ValueLine& value) {
    if (c.selected == 0) c.selected = static_cast<unsigned char>(value.letter);
    switch (value.letter) {
    case 'T': watch_title_line(c, value); break;
    case 'A':
    case 'B': watch_entry(c, value); break;
    case 'P': watch_setting(c, value); break;
    default: watch_single_value(c, value); break;
    }
}

void on_piece(void* context, const char* bytes, int length) {
    watch_piece(*static_cast<Checker*>(context), bytes, length);
}

void on_value_line(void* context, const ValueLine& line) {
    watch_value_line(*static_cast<Checker*>(context), line);
}

// ---- directive lines

int report_selects_nothing(const Checker& c) {
    const char* text = c.directive;
    const std::size_t length = std::strlen(text);
    if (length == 0) {
        return add_finding(c.directive_line,
                    "this line is empty once its option block and comment are taken off: as a directive line it "
                    "does nothing");
    }
    if (holds_only_blanks(text)) {
        return add_finding(c.directive_line,
                    "this line holds only blanks: it is no blank line but a directive line, and it does nothing");
    }
    if (length == 1) {
        char example[80] = "";
        if (directive_name(byte_at(text, 0)) != nullptr) std::snprintf(example, sizeof example, " (as in \"*%c\")", text[0]);
        return add_finding(c.directive_line,
                    "directive line \"%s\" has no second character, and the directive letter is the second "
                    "character%s: the line does nothing",
                    text, example);
    }
    const unsigned char letter = byte_at(text, 1);
    char hint[80] = "";
    std::size_t shape = length;
    while (shape > 0 && is_blank(byte_at(text, shape - 1))) --shape;
    const bool directive_shape = text[0] == '*' || shape == 2;  // not a word that happens to follow
    if (directive_shape && letter >= 'a' && letter <= 'z' &&
        directive_name(static_cast<unsigned char>(letter - 'a' + 'A')) != nullptr) {
        std::snprintf(hint, sizeof hint, " (directive letters are capitals: '%c')", letter - 'a' + 'A');
    }
    return add_finding(c.directive_line,
                "directive line \"%s\": its second character %s selects no directive, so the line does nothing%s", text,
                describe_byte(letter).text, hint);
}

void report_spilled(const Checker& c, bool first) {
    char effect[80];
    if (c.selected != 0) {
        std::snprintf(effect, sizeof effect, "starts the %s directive", directive_name(c.selected));
    } else {
        std::snprintf(effect, sizeof effect, "does nothing");
    }
    if (!first) {
        add_finding(c.directive_line, "\"%s\", past the end of the full %s, is read as a directive line and %s",
                    c.directive, c.spill == CAPACITY_TITLE ? "album title" : c.spill == CAPACITY_LIST_A ? "side A list" : "side B list",
                    effect);
    } else if (c.spill == CAPACITY_TITLE) {
        add_finding(c.directive_line,
                    "the album title already has its two lines: this third line \"%s\" and the lines after it up to "
                    "the next '*' line are read as directive lines; this one %s",
                    c.directive, effect);
    } else {
        add_finding(c.directive_line,
                    "the side %c list already has its 30 entries: this 31st line \"%s\" and the lines after it up to "
                    "the next '*' line are read as directive lines, not as tracks; this one %s",
                    c.spill == CAPACITY_LIST_A ? 'A' : 'B', c.directive, effect);
    }
}

void close_idle_run(Checker& c) {
    if (c.idle_after == 1) {
        extend_finding(c.idle_finding, " (and so does the directive line after it, line %ld)", c.idle_last_line);
    } else if (c.idle_after > 1) {
        extend_finding(c.idle_finding, " (and so do the %d directive lines after it, up to line %ld)", c.idle_after,
                       c.idle_last_line);
    }
    c.idle_finding = -1;
    c.idle_after = 0;
}

// ---- fit

struct SizeInfo {
    const char* command;
    double points;      // in the 10 pt class
    const char* points_text;
};
const SizeInfo SIZES[] = {
    {"\\tiny", 5.0, "5"},      {"\\scriptsize", 7.0, "7"}, {"\\footnotesize", 8.0, "8"}, {"\\small", 9.0, "9"},
    {"\\normalsize", 10.0, "10"}, {"\\large", 12.0, "12"},  {"\\Large", 14.4, "14.4"},   {"\\LARGE", 17.28, "17.28"},
    {"\\huge", 20.74, "20.74"}, {"\\Huge", 24.88, "24.88"},
};
constexpr int SIZE_SMALL = 3;
constexpr int SIZE_NORMAL = 4;
constexpr double MM_PER_POINT = 0.3515;

bool is_size_code(int code) {
    return code >= 0 && code <= 9;
}

// The width of a text as LaTeX would set it, in ems: a full-width character one em, any
// other character half an em, a thin space a sixth; commands and braces take no room.
double estimate_ems(const char* text) {
    const std::size_t length = std::strlen(text);
    double ems = 0.0;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_lead(byte) && pos + 1 < length) {
            ems += 1.0;
            pos += 2;
            continue;
        }
        if (byte == '\\' && pos + 1 < length) {
            const unsigned char next = byte_at(text, pos + 1);
            if (next == ',') {
                ems += 1.0 / 6.0;
                pos += 2;
            } else if (is_ascii_letter(next)) {
                pos += 1;
                while (pos < length && is_ascii_letter(byte_at(text, pos))) ++pos;
            } else if (next == '\\') {
                pos += 2;
            } else {
                pos += 1;  // an escaped character: counted as itself next
            }
            continue;
        }
        if (byte != '{' && byte != '}') ems += 0.5;
        ++pos;
    }
    return ems;
}

void check_width(long line, const char* what, const char* text, const char* written, int size, double box,
                 const char* box_name, const char* extra) {
    if (line == 0 || !(box > 0.0)) return;
    const double width = estimate_ems(written) * SIZES[size].points * MM_PER_POINT;
    if (width <= box) return;
    add_finding(line,
                "%s \"%s\" is likely too wide for %s: about %.1f mm at %s (%s pt) against %.1f mm (an estimate: "
                "full-width characters 1 em, others half an em%s)",
                what, text, box_name, width, SIZES[size].command, SIZES[size].points_text, box, extra);
}

void check_fit(const Checker& c, const LabelData& data) {
    static LabelData prepared;
    prepared = data;
    prepare_track_lines(prepared);
    const PrintSettings& settings = data.settings;
    const CaseGeometry geometry =
        compute_case_geometry(settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    // A size line with no valid code leaves the size that LaTeX has in force there: the data
    // band's \small on a card that has one, else the picture's normal size.
    const int in_force = geometry.data_height > 5.0 ? SIZE_SMALL : SIZE_NORMAL;
    const int title_size = is_size_code(settings.title_size) ? settings.title_size : in_force;
    const int list_size = is_size_code(settings.list_size) ? settings.list_size : title_size;
    const int seal_size = is_size_code(settings.seal_size)   ? settings.seal_size
                          : is_size_code(settings.list_size)  ? settings.list_size
                          : is_size_code(settings.title_size) ? settings.title_size
                                                              : SIZE_NORMAL;

    const int title_count = data.title_last == 1 ? 2 : 1;
    for (int slot = 0; slot < title_count; ++slot) {
        check_width(c.title_line[slot], slot == 0 ? "title line 1" : "title line 2", data.title_lines[slot],
                    data.title_lines[slot], title_size, geometry.card_width, "the title band", "");
    }
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        for (int i = 0; i < data.sides[side].count; ++i) {
            const TrackEntry& entry = prepared.sides[side].entries[i];
            char written[LINE_SIZE + 4];
            std::snprintf(written, sizeof written, "%s%s", entry.number, entry.text);
            char what[32];
            std::snprintf(what, sizeof what, "side %c track %d", side == SIDE_A ? 'A' : 'B', i + 1);
            check_width(c.entry_line[side][i], what, data.sides[side].entries[i].text, written, list_size,
                        geometry.card_width / 2.0 - 2.0, "its box", ", track number and spacing included");
        }
    }
    char seal_title[3 * LINE_SIZE + 8];
    std::snprintf(seal_title, sizeof seal_title, "A : %s%s%s", data.title_lines[0], data.title_separator,
                  data.title_lines[1]);
    check_width(c.title_line[0], "the seal title", seal_title, seal_title, seal_size, settings.seal_width - 2.0,
                "the seal label", "");
}

// ---- the whole file

struct CtrlZScan {
    long line;
    long column;
    bool found;
    long found_line;
    long found_column;
    unsigned long long after;
};

void scan_for_ctrl_z(CtrlZScan& scan, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (scan.found) {
            scan.after += size - i;
            return;
        }
        const unsigned char byte = bytes[i];
        if (byte == CTRL_Z) {
            scan.found = true;
            scan.found_line = scan.line;
            scan.found_column = scan.column + 1;
        } else if (byte == '\n') {
            ++scan.line;
            scan.column = 0;
        } else if (byte != CR) {
            ++scan.column;
        }
    }
}

void start_ctrl_z_scan(CtrlZScan& scan) {
    std::memset(&scan, 0, sizeof scan);
    scan.line = 1;
}

// Reads the data file as quarn does, with the checker watching. False on a read error.
bool check_stream(InputStream& in, const CtrlZScan& scan) {
    static Checker c;
    static LabelData data;
    start_checker(c);
    init_label_data(data);
    const InputObserver observer = {&c, on_piece, on_value_line};
    in.observer = &observer;
    DataLine read;
    char line[LINE_SIZE];
    while (read_data_line(in, read) != READ_END) {
        std::memcpy(line, read.text, static_cast<std::size_t>(read.length));
        line[read.length] = '\0';
        const Capacity previous = c.capacity;
        c.capacity = CAPACITY_NONE;
        c.selected = 0;
        std::memcpy(c.directive, line, std::strlen(line) + 1);
        c.directive_line = c.line;
        const bool star = line[0] == '*';
        bool first_spilled = false, spilled = false;
        if (previous != CAPACITY_NONE && !star && !looks_like_directive_line(line)) {
            first_spilled = true;
            c.spill = previous;
            c.spilling = true;
        } else if (c.spilling) {
            if (star) {
                c.spilling = false;
            } else {
                spilled = true;
            }
        }
        apply_directive(in, data, read);
        const bool idle = !first_spilled && !spilled && c.selected == 0 && !is_lone_star(line);
        if (!idle) close_idle_run(c);
        if (first_spilled) {
            report_spilled(c, true);
        } else if (spilled) {
            if (c.selected != 0) report_spilled(c, false);
        } else if (idle) {
            // One finding for a run of such lines, such as the tracks of a list whose directive was lost.
            if (c.idle_finding < 0) {
                c.idle_finding = report_selects_nothing(c);
            } else {
                ++c.idle_after;
                c.idle_last_line = c.directive_line;
            }
        }
        // A directive that a surplus line started takes its own lines; what follows is read afresh.
        if ((first_spilled || spilled) && c.selected != 0) c.spilling = false;
    }
    close_idle_run(c);
    if (c.mid_line) finish_physical_line(c);
    in.observer = nullptr;
    if (in.failed) return false;
    if (scan.found && scan.after > 0) {
        add_finding(scan.found_line,
                    "a Ctrl-Z byte (0x1A) at byte %ld of this line ends the file for quarn: the %llu bytes after it "
                    "are never read",
                    scan.found_column, scan.after);
    }
    check_fit(c, data);
    return true;
}

}  // namespace

void open_finding_file(FindingSink& out, std::FILE* file) {
    out.file = file;
    out.memory = nullptr;
    out.memory_size = 0;
    out.memory_used = 0;
    out.count = 0;
}

void open_finding_memory(FindingSink& out, char* memory, std::size_t size) {
    out.file = nullptr;
    out.memory = memory;
    out.memory_size = size;
    out.memory_used = 0;
    out.count = 0;
    if (size > 0) memory[0] = '\0';
}

bool check_data_file(std::FILE* file, const char* name, FindingSink& out) {
    clear_findings();
    CtrlZScan scan;
    start_ctrl_z_scan(scan);
    static unsigned char block[INPUT_BLOCK_SIZE];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) scan_for_ctrl_z(scan, block, got);
    if (std::ferror(file) || std::fseek(file, 0, SEEK_SET) != 0) return false;

    InputStream in;
    open_input_file(in, file, block, sizeof block);
    if (!check_stream(in, scan)) return false;

    char output_name[NAME_SIZE];
    if (make_output_name(name, output_name, sizeof output_name)) {
        if (std::strcmp(output_name, name) == 0 || names_same_file(output_name, name)) {
            add_finding(1,
                        "quarn would write its document to \"%s\", which is this data file itself, so quarn refuses "
                        "to run on it: give the data file a name that does not end in \"tex\", such as one ending in "
                        "\".dat\"",
                        output_name);
        }
    }
    write_findings(name, out);
    return true;
}

void check_data_memory(const void* bytes, std::size_t size, const char* name, FindingSink& out) {
    clear_findings();
    CtrlZScan scan;
    start_ctrl_z_scan(scan);
    scan_for_ctrl_z(scan, static_cast<const unsigned char*>(bytes), size);
    InputStream in;
    open_input_memory(in, bytes, size);
    check_stream(in, scan);
    write_findings(name, out);
}
