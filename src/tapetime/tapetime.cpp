// The duration reader, the time notes of a reading, the side totals and the tapes.
#include "tapetime.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A character as the Japanese TeX reads the bytes: one byte, or a lead byte and its second byte
// as (lead << 8 | trail).
using Code = unsigned int;

constexpr Code FULL_DIGIT_ZERO = 0x824F;   // ０
constexpr Code FULL_DIGIT_NINE = 0x8258;   // ９
constexpr Code FULL_COLON = 0x8146;        // ：
constexpr Code FULL_SPACE = 0x8140;        // the ideographic space
constexpr Code FULL_OPEN_PAREN = 0x8169;   // （
constexpr Code FULL_CLOSE_PAREN = 0x816A;  // ）
constexpr Code FULL_OPEN_SQUARE = 0x816D;  // ［
constexpr Code FULL_CLOSE_SQUARE = 0x816E; // ］
constexpr Code FULL_PRIME = 0x818C;        // ′
constexpr Code FULL_DOUBLE_PRIME = 0x818D; // ″
constexpr Code KANJI_MINUTE = 0x95AA;      // 分
constexpr Code KANJI_SECOND = 0x9562;      // 秒

struct Glyph {
    Code code;
    std::size_t start;  // its first byte in the text
};

std::vector<Glyph> split_glyphs(const char* text, std::size_t length) {
    std::vector<Glyph> glyphs;
    glyphs.reserve(length);
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (is_sjis_pair_lead(byte) && pos + 1 < length && is_sjis_trail(static_cast<unsigned char>(text[pos + 1]))) {
            glyphs.push_back({static_cast<Code>(byte) << 8 | static_cast<unsigned char>(text[pos + 1]), pos});
            pos += 2;
        } else {
            glyphs.push_back({byte, pos});
            ++pos;
        }
    }
    return glyphs;
}

// The value of a digit, half-width or full-width; -1 for anything else.
int digit_value(Code code) {
    if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
    if (code >= FULL_DIGIT_ZERO && code <= FULL_DIGIT_NINE) return static_cast<int>(code - FULL_DIGIT_ZERO);
    return -1;
}

bool is_colon(Code code) {
    return code == ':' || code == FULL_COLON;
}

bool is_prime(Code code) {
    return code == '\'' || code == FULL_PRIME;
}

// What may stand between a time and the text before it, and after it: TeX's tie '~' prints as
// a space too.
bool is_time_blank(Code code) {
    return code == ' ' || code == '\t' || code == '~' || code == FULL_SPACE;
}

// The opening bracket that `close` pairs with; 0 when `close` closes nothing.
Code opening_bracket(Code close) {
    switch (close) {
    case ')': return '(';
    case ']': return '[';
    case FULL_CLOSE_PAREN: return FULL_OPEN_PAREN;
    case FULL_CLOSE_SQUARE: return FULL_OPEN_SQUARE;
    default: return 0;
    }
}

// The glyphs of one text, read from its end.
struct Backward {
    const std::vector<Glyph>& glyphs;
    long at;  // the glyphs before this index are still to be read

    int digit() const { return at > 0 ? digit_value(glyphs[static_cast<std::size_t>(at - 1)].code) : -1; }
    Code code() const { return at > 0 ? glyphs[static_cast<std::size_t>(at - 1)].code : 0; }
    // Takes the digits before `at`, at least one and at most `most`, as a number; -1 when there
    // is none.
    long number(int most) {
        long value = 0;
        long scale = 1;
        int count = 0;
        while (count < most && digit() >= 0) {
            value += digit() * scale;
            scale *= 10;
            --at;
            ++count;
        }
        return count > 0 ? value : -1;
    }
    // Takes exactly two digits, a number from 00 to 59; -1 otherwise.
    long sixty() {
        const long before = at;
        const long value = number(2);
        if (value < 0 || before - at != 2 || value > 59) return -1;
        return value;
    }
    void skip_blanks() {
        while (at > 0 && is_time_blank(code())) --at;
    }
};

// Reads the time that ends just before `from.at`, moving `from.at` to its first glyph. Returns
// the seconds, or NO_TIME when the glyphs there make no time. Whatever precedes the time is
// for the caller to judge.
long read_time_backward(Backward& from) {
    const Code last = from.code();
    if (last == KANJI_SECOND) {  // 4分32秒, 4分5秒
        --from.at;
        const long seconds = from.number(2);
        if (seconds < 0 || seconds > 59 || from.code() != KANJI_MINUTE) return NO_TIME;
        --from.at;
        const long minutes = from.number(2);
        return minutes < 0 ? NO_TIME : minutes * 60 + seconds;
    }
    if (last == '"' || last == FULL_DOUBLE_PRIME || last == '\'') {  // 4'32", 4'32'', 4′32″
        --from.at;
        if (last == '\'') {
            if (from.code() != '\'') return NO_TIME;
            --from.at;
        }
        const long seconds = from.sixty();
        if (seconds < 0 || !is_prime(from.code())) return NO_TIME;
        --from.at;
        const long minutes = from.number(2);
        return minutes < 0 ? NO_TIME : minutes * 60 + seconds;
    }
    // m:ss, mm:ss, h:mm:ss
    const long seconds = from.sixty();
    if (seconds < 0 || !is_colon(from.code())) return NO_TIME;
    --from.at;
    const long digits_end = from.at;
    const long minutes = from.number(2);
    if (minutes < 0) return NO_TIME;
    if (digits_end - from.at == 2 && is_colon(from.code()) && from.at >= 2 &&
        digit_value(from.glyphs[static_cast<std::size_t>(from.at - 2)].code) >= 0) {
        if (minutes > 59) return NO_TIME;
        --from.at;
        const long hours = from.number(1);
        return hours * 3600 + minutes * 60 + seconds;
    }
    return minutes * 60 + seconds;
}

void copy_text(char* field, std::size_t size, const char* text, std::size_t length) {
    if (length > size - 1) length = size - 1;
    std::memcpy(field, text, length);
    field[length] = '\0';
}

bool is_ascii_blank(char byte) {
    return byte == ' ' || byte == '\t';
}

char lower_ascii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// The value of a comment line of the form "% tape: VALUE" (blanks anywhere between the parts,
// "tape" in any case, the colon half-width or full-width, so that a slip in the colon still gets
// the line read as a tape line), or null for any other line.
const char* tape_line_value(const char* line) {
    if (line[0] != '%') return nullptr;
    const char* p = line + 1;
    while (is_ascii_blank(*p)) ++p;
    static const char WORD[] = "tape";
    for (std::size_t i = 0; i + 1 < sizeof WORD; ++i, ++p) {
        if (lower_ascii(*p) != WORD[i]) return nullptr;
    }
    while (is_ascii_blank(*p)) ++p;
    if (*p == ':') return p + 1;
    if (static_cast<unsigned char>(p[0]) == FULL_COLON >> 8 && static_cast<unsigned char>(p[1]) == (FULL_COLON & 0xFF))
        return p + 2;
    return nullptr;
}

// The time at the end of a list line's inline comment: the bytes of `piece` (the line as read)
// after the '%' where the reader cut `line`, up to its option block or the line end.
long comment_time(const char* piece, int piece_length, const DataLine& line) {
    if (line.comment_at < 0 || line.comment_at >= piece_length) return NO_TIME;
    std::size_t end = static_cast<std::size_t>(piece_length);
    if (line.option_at > line.comment_at) {
        end = static_cast<std::size_t>(line.option_at);
    } else if (end > 0 && piece[end - 1] == '\n') {
        --end;
    }
    const std::size_t start = static_cast<std::size_t>(line.comment_at) + 1;
    return read_duration(piece + start, end - start).seconds;
}

void note_piece(void* context, const char* bytes, int length) {
    TimeNotes& notes = *static_cast<TimeNotes*>(context);
    const int kept = length < LINE_SIZE - 1 ? length : LINE_SIZE - 1;
    std::memcpy(notes.piece, bytes, static_cast<std::size_t>(kept));
    notes.piece[kept] = '\0';
    notes.piece_length = kept;
    const char* value = tape_line_value(notes.piece);
    if (value != nullptr) {
        const std::size_t text_length = std::strcspn(notes.piece, "\n");
        notes.tape_line = notes.in->piece_line;  // the reader counts the physical lines
        copy_text(notes.tape_text, sizeof notes.tape_text, notes.piece, text_length);
        notes.tape_minutes = read_tape_name(notes.tape_text + (value - notes.piece));
    }
    if (notes.next != nullptr && notes.next->piece != nullptr) notes.next->piece(notes.next->context, bytes, length);
}

void note_value_line(void* context, const ValueLine& line) {
    TimeNotes& notes = *static_cast<TimeNotes*>(context);
    const int side = line.letter == 'A' ? SIDE_A : line.letter == 'B' ? SIDE_B : -1;
    if (side >= 0 && line.result == READ_LINE && line.index >= 0 && line.index < MAX_ENTRIES) {
        LineNote& note = notes.entries[side][line.index];
        note.line = line.line->line_number;
        note.comment_time = comment_time(notes.piece, notes.piece_length, *line.line);
    }
    if (notes.next != nullptr && notes.next->value_line != nullptr) notes.next->value_line(notes.next->context, line);
}

}  // namespace

Duration read_duration(const char* text, std::size_t length) {
    const Duration none = {false, NO_TIME, length};
    const std::vector<Glyph> glyphs = split_glyphs(text, length);
    Backward from = {glyphs, static_cast<long>(glyphs.size())};
    from.skip_blanks();
    const Code open = opening_bracket(from.code());
    if (open != 0) {
        --from.at;
        from.skip_blanks();
    }
    const long seconds = read_time_backward(from);
    if (seconds == NO_TIME) return none;
    if (open != 0) {
        from.skip_blanks();
        if (from.code() != open) return none;
        --from.at;
    } else if (from.at > 0 && !is_time_blank(from.code())) {
        return none;
    }
    const std::size_t start = from.at < static_cast<long>(glyphs.size()) ? glyphs[static_cast<std::size_t>(from.at)].start : length;
    return {true, seconds, start};
}

Duration read_duration(const char* text) {
    return read_duration(text, std::strlen(text));
}

void format_tape_line(int minutes, char* text, std::size_t size) {
    std::snprintf(text, size, "%% tape: C%d", minutes);
}

int read_tape_name(const char* text) {
    const char* p = text;
    while (is_ascii_blank(*p)) ++p;
    if (*p != 'C' && *p != 'c') return 0;
    ++p;
    int minutes = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) {
        minutes = minutes * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || digits > 3) return 0;
    while (is_ascii_blank(*p)) ++p;
    return *p == '\0' ? minutes : 0;
}

void init_time_notes(TimeNotes& notes) {
    std::memset(&notes, 0, sizeof notes);
    for (auto& side : notes.entries) {
        for (LineNote& note : side) note.comment_time = NO_TIME;
    }
}

InputObserver time_observer(TimeNotes& notes, const InputStream& in, const InputObserver* next) {
    notes.in = &in;
    notes.next = next;
    return {&notes, note_piece, note_value_line};
}

bool read_timed_label(InputStream& in, TimedLabel& label) {
    init_time_notes(label.notes);
    const InputObserver observer = time_observer(label.notes, in, in.observer);
    const InputObserver* const outer = in.observer;
    in.observer = &observer;
    const bool read = read_label_data(in, label.data);
    in.observer = outer;
    return read;
}

long entry_time(const LabelData& data, int side, int index, const TimeNotes* notes) {
    if (notes != nullptr && notes->entries[side][index].comment_time != NO_TIME)
        return notes->entries[side][index].comment_time;
    return read_duration(data.sides[side].entries[index].text).seconds;
}

bool is_spacer(const LabelData& data, int side, int index, const TimeNotes* notes) {
    if (entry_time(data, side, index, notes) != NO_TIME) return false;
    for (const char* p = data.sides[side].entries[index].text; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte == 0x81 && static_cast<unsigned char>(p[1]) == 0x40) {  // the ideographic space
            ++p;
            continue;
        }
        if (!is_time_blank(byte)) return false;
    }
    return true;
}

SideTime side_time(const LabelData& data, int side, const TimeNotes* notes) {
    SideTime times = {0, 0, 0};
    for (int i = 0; i < data.sides[side].count; ++i) {
        if (is_spacer(data, side, i, notes)) continue;
        ++times.lines;
        const long seconds = entry_time(data, side, i, notes);
        if (seconds == NO_TIME) {
            ++times.untimed;
        } else {
            times.seconds += seconds;
        }
    }
    return times;
}

int entry_past(const LabelData& data, int side, const TimeNotes* notes, long side_seconds) {
    long total = 0;
    for (int i = 0; i < data.sides[side].count; ++i) {
        const long seconds = entry_time(data, side, i, notes);
        if (seconds == NO_TIME) continue;
        total += seconds;
        if (total > side_seconds) return i;
    }
    return -1;
}

long tape_side_seconds(int tape_minutes, long leader_seconds) {
    const long side = static_cast<long>(tape_minutes) * 30 - leader_seconds;
    return side > 0 ? side : 0;
}

int shortest_tape(long longest_side, long leader_seconds) {
    for (int minutes : STANDARD_TAPES) {
        if (tape_side_seconds(minutes, leader_seconds) >= longest_side) return minutes;
    }
    return 0;
}

OverAdvice advise_over(const LabelData& data, int side, const TimeNotes* notes, long side_seconds,
                       long leader_seconds) {
    const int other = side == SIDE_A ? SIDE_B : SIDE_A;
    const SideTime own = side_time(data, side, notes);
    const SideTime across = side_time(data, other, notes);
    OverAdvice advice = {shortest_tape(own.seconds > across.seconds ? own.seconds : across.seconds, leader_seconds),
                         own.untimed == 0 && across.untimed == 0, -1, 0, 0, 0};
    // An untimed line on the other side leaves its room unknown: no track is sure to fit there.
    if (across.untimed > 0 || across.seconds >= side_seconds) return advice;
    const long room = side_seconds - across.seconds;
    for (int i = 0; i < data.sides[side].count; ++i) {
        const long seconds = entry_time(data, side, i, notes);
        if (seconds == NO_TIME || seconds <= 0 || seconds > room) continue;
        if (advice.move_entry < 0 || seconds < advice.move_seconds) {
            advice.move_entry = i;
            advice.move_seconds = seconds;
        }
    }
    if (advice.move_entry >= 0) {
        advice.move_line = notes != nullptr ? notes->entries[side][advice.move_entry].line : 0;
        advice.other_room = room;
    }
    return advice;
}

int tape_for(const TimeNotes& notes, const TapeChoice& choice, long longest_side) {
    if (choice.minutes > 0) return choice.minutes;
    if (notes.tape_minutes > 0) return notes.tape_minutes;
    const int shortest = shortest_tape(longest_side, choice.leader_seconds);
    return shortest > 0 ? shortest : STANDARD_TAPES[STANDARD_TAPE_COUNT - 1];
}

TapeFit fit_side(const SideTime& side, long side_seconds) {
    if (side.seconds > side_seconds) return TAPE_OVER;
    return side.untimed > 0 ? TAPE_UNKNOWN : TAPE_FITS;
}

void format_duration(long seconds, char* text, std::size_t size) {
    if (seconds < 0) seconds = 0;
    if (seconds >= 3600) {
        std::snprintf(text, size, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, size, "%ld:%02ld", seconds / 60, seconds % 60);
    }
}
