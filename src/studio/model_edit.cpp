// The edits a form makes to the text: each changes the lines it concerns, found by the reading
// of the text as quarn reads it, and leaves every other line as it is.
#include <algorithm>
#include <cstdio>
#include <chrono>

#include "convert/convert.h"
#include "import/import.h"
#include "model_reading.h"

namespace {

bool refuse(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// Why `value` cannot be the text of a value line, or "" when it can: a line break would make two
// lines, a leading '%' a comment line, a leading '*' a line that ends a title or a list.
std::string line_trouble(const std::string& value, bool star_ends) {
    if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos) {
        return "a value is one line: a line break would make the rest another line";
    }
    if (value.empty()) return "an empty line is skipped by quarn's reader, so the next line would be read in its place";
    if (value[0] == '%') return "a line that begins with '%' is a comment for quarn, and is not read as a value";
    if (star_ends && value[0] == '*') {
        return "a line that begins with '*' ends the title or the track list for quarn, instead of being read as "
               "one of its lines";
    }
    return "";
}

std::string trimmed_end(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// True when quarn reads line `line` in pieces, each a line of its own: an edit of its value
// would move where the pieces break.
bool is_pieced(const TextReading& reading, long line) {
    return line >= 1 && static_cast<std::size_t>(line) <= reading.encoded.sjis_lines.size() &&
           reading.encoded.sjis_lines[static_cast<std::size_t>(line - 1)].size() > QUARN_LINE_BYTES;
}

const char PIECED[] = "this line is longer than quarn reads at once, so it is read in pieces: break it or shorten it first";

// `line` with characters [start, end) replaced by `value`.
std::string replace_span(const std::string& line, long start, long end, const std::string& value) {
    const std::size_t from = character_offset(line, start);
    const std::size_t to = character_offset(line, end);
    return line.substr(0, from) + value + line.substr(to);
}

// `line` with the value at `span` replaced by `value`; the blanks that end the value stay when
// a comment or an option block follows, so that it stays one (and only then: before what
// quarn's reader drops, such as a NUL byte, they would become the new value's end). They stay
// as spaces: the reader hands them on as the value's end, where a tab would be text the user
// never typed into the field.
std::string replace_value(const std::string& line, const TextSpan& span, const std::string& value) {
    const std::size_t from = character_offset(line, span.start);
    const std::size_t to = character_offset(line, span.end);
    if (to < line.size() && (line[to] == '%' || line[to] == '<')) {
        const std::string old = line.substr(from, to - from);
        const std::size_t kept = old.size() - trimmed_end(old).size();
        return line.substr(0, from) + value + std::string(kept, ' ') + line.substr(to);
    }
    return replace_span(line, span.start, span.end, value);
}

void insert_lines(std::vector<std::string>& lines, long before_line, const std::vector<std::string>& added) {
    const std::size_t at = before_line < 1 ? 0 : std::min(static_cast<std::size_t>(before_line - 1), lines.size());
    lines.insert(lines.begin() + static_cast<long>(at), added.begin(), added.end());
}

// `block` (a new directive's lines) as it must stand before line `at`: after a '*' line when
// the title, list or settings block before it would otherwise take its directive line as the
// '*' line that ends it.
std::vector<std::string> closed_before(const TextReading& reading, long at, std::vector<std::string> block) {
    const SeenDirective* open = nullptr;
    for (const SeenDirective& d : reading.directives) {
        if (d.line < at) open = &d;
    }
    if (open == nullptr || open->end != 0) return block;
    const bool takes_more = (open->letter == 'T' && open->values < 2) ||
                            ((open->letter == 'A' || open->letter == 'B') && open->values < MAX_ENTRIES) ||
                            open->letter == 'P';
    if (takes_more) block.insert(block.begin(), "*");
    return block;
}

// Where a new directive goes: before the first list or settings directive, else at the end
// (before the empty line that a text ending in a line end has last).
long new_directive_line(const TextReading& reading) {
    for (const SeenDirective& d : reading.directives) {
        if (d.letter == 'A' || d.letter == 'B' || d.letter == 'P') return d.line;
    }
    return end_line(reading);
}

}  // namespace

long end_line(const TextReading& reading) {
    const long count = static_cast<long>(reading.lines.size());
    return !reading.lines.empty() && reading.lines.back().empty() ? count : count + 1;
}

namespace {

const char* const DATA_LETTERS = "DINS";
const char* const DATA_IDS[4] = {"date", "bias", "nr", "source"};

struct SettingKey {
    const char* id;
    SettingField field;
    char key;
    bool digit;
    const char* words;
};
const SettingKey SETTING_KEYS[] = {
    {"numbering", SETTING_NUMBERING, 'n', true, "the numbering"},
    {"list_size", SETTING_LIST_SIZE, 's', true, "the list size"},
    {"title_size", SETTING_TITLE_SIZE, 't', true, "the title size"},
    {"seal_size", SETTING_SEAL_SIZE, 'a', true, "the seal size"},
    {"case_kind", SETTING_CASE_KIND, 'c', true, "the case kind"},
    {"seal_width", SETTING_SEAL_WIDTH, 'w', false, "the seal width"},
    {"seal_height", SETTING_SEAL_HEIGHT, 'h', false, "the seal height"},
};

bool set_setting(TextReading& reading, std::vector<std::string>& lines, const SettingKey& key, const std::string& value,
                 std::string& error) {
    if (key.digit) {
        if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
            return refuse(error, std::string(key.words) + " is one digit, 0 to 9");
        }
    } else {
        std::size_t used = 0;
        parse_decimal(value.c_str(), used);
        if (value.empty() || used != value.size() || value[0] == ' ') {
            return refuse(error, std::string(key.words) + " is a number of millimetres, such as 12.5");
        }
    }
    const std::string line = std::string(" ") + key.key + " " + value;
    const SeenValue& seen = reading.setting[key.field];
    if (seen.line > 0 && (seen.offset != 0 || is_pieced(reading, seen.line))) return refuse(error, PIECED);
    if (seen.line > 0) {
        // The settings line's key and value anew; the blanks after the value and its comment kept.
        std::string& shown = lines[static_cast<std::size_t>(seen.line - 1)];
        shown = replace_span(shown, 0, seen.span.start + count_characters(trimmed_end(seen.value)), line);
        return true;
    }
    if (reading.settings_directive >= 0) {
        const SeenDirective& block = reading.directives[static_cast<std::size_t>(reading.settings_directive)];
        insert_lines(lines, block.end > 0 ? block.end : end_line(reading), {line});
        return true;
    }
    insert_lines(lines, end_line(reading), closed_before(reading, end_line(reading), {"*P", line, "*"}));
    return true;
}

bool set_text_field(TextReading& reading, std::vector<std::string>& lines, const std::string& id,
                    const std::string& value, std::string& error) {
    if (id == "title1" || id == "title2") {
        const int slot = id == "title1" ? 0 : 1;
        const SeenValue& seen = reading.title[slot];
        if (seen.line > 0 && (seen.offset != 0 || is_pieced(reading, seen.line))) return refuse(error, PIECED);
        if (slot == 1 && value.empty()) {
            // No second line: the title ends at a '*' line there.
            if (seen.line > 0 && seen.result == READ_LINE && seen.offset == 0 &&
                reading.label->data.title_last == 1) {
                lines[static_cast<std::size_t>(seen.line - 1)] = "*";
            }
            return true;
        }
        const std::string trouble = line_trouble(value, true);
        if (!trouble.empty()) return refuse(error, trouble);
        if (slot == 0 && seen.line > 0 && seen.result == READ_STAR) {
            // A title that ends at once: its first line goes before its '*' line.
            insert_lines(lines, seen.line, {value});
            return true;
        }
        if (seen.line > 0 && seen.offset == 0 && (slot == 0 || reading.label->data.title_last == 1 || seen.result == READ_STAR)) {
            std::string& shown = lines[static_cast<std::size_t>(seen.line - 1)];
            shown = seen.result == READ_STAR && slot == 1 ? value : replace_value(shown, seen.span, value);
            return true;
        }
        if (slot == 1) {
            if (reading.title[0].line == 0) return refuse(error, "the title has no first line yet: set it first");
            insert_lines(lines, reading.title[0].line + 1, {value});
            return true;
        }
        const long at = new_directive_line(reading);
        insert_lines(lines, at, closed_before(reading, at, {"*T", value, "*"}));
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (id != DATA_IDS[i]) continue;
        // A '*' line is a value too for these, which take exactly one line.
        const std::string trouble = line_trouble(value, false);
        if (!trouble.empty()) return refuse(error, trouble);
        const SeenValue& seen = reading.field[i];
        if (seen.line > 0 && (seen.offset != 0 || is_pieced(reading, seen.line))) return refuse(error, PIECED);
        if (seen.line > 0) {
            std::string& shown = lines[static_cast<std::size_t>(seen.line - 1)];
            shown = replace_value(shown, seen.span, value);
            return true;
        }
        const long at = new_directive_line(reading);
        insert_lines(lines, at, closed_before(reading, at, {std::string("*") + DATA_LETTERS[i], value}));
        return true;
    }
    for (const SettingKey& key : SETTING_KEYS) {
        if (id == key.id) return set_setting(reading, lines, key, value, error);
    }
    return refuse(error, "there is no field \"" + id + "\"");
}

// The row's line, when the row exists and its line is the editor's own line.
bool row_line(const TextReading& reading, int side, int row, long& line, std::string& error) {
    if (side < 0 || side > 1) return refuse(error, "a side is 0 (side A) or 1 (side B)");
    if (row < 0 || row >= reading.label->data.sides[side].count) {
        return refuse(error, std::string("side ") + (side == 0 ? "A" : "B") + " has no track " + std::to_string(row + 1));
    }
    const SeenValue& seen = reading.entry[side][row];
    if (seen.line <= 0 || seen.offset != 0 || is_pieced(reading, seen.line)) return refuse(error, PIECED);
    line = seen.line;
    return true;
}

// The option block that aligns a track as `align` and keeps it unnumbered, or "" for none.
std::string option_block(char align, bool unnumbered) {
    std::string letters;
    if (align == 'r' || align == 'c') letters += align;
    if (unnumbered) letters += '\\';
    return letters.empty() ? "" : "<" + letters + ">";
}

bool set_track(TextReading& reading, std::vector<std::string>& lines, const TextEdit& edit, std::string& error) {
    long line = 0;
    if (!row_line(reading, edit.side, edit.row, line, error)) return false;
    const Inspection shown = inspect_text(join_lines_text(reading.lines), "");
    const TrackRow& row = shown.sides[edit.side][static_cast<std::size_t>(edit.row)];
    std::string& text = lines[static_cast<std::size_t>(line - 1)];
    const std::size_t value_end = character_offset(text, row.span.end);
    const std::string value = text.substr(0, value_end);
    const std::string rest = text.substr(value_end);
    if (edit.part == "text") {
        const std::string trouble = line_trouble(edit.value, true);
        if (!trouble.empty()) return refuse(error, trouble);
        // What follows the track's own text (its time, the blanks before the rest) stays.
        const std::string own = trimmed_end(row.text);
        std::string tail;
        if (value.compare(0, own.size(), own) == 0) {
            tail = value.substr(own.size());
        } else if (row.seconds >= 0 && !row.time.empty()) {
            tail = timed_track_line("", row.seconds);
        }
        text = edit.value + tail + rest;
        return true;
    }
    if (edit.part == "time") {
        std::string written = row.text;
        if (!edit.value.empty()) {
            ConvertResult result;
            if (!convert_plain_text(edit.value, result)) return refuse(error, "a time is m:ss, such as 4:05");
            const Duration duration = read_duration(result.output.c_str());
            if (!duration.found || duration.start != 0) return refuse(error, "a time is m:ss, such as 4:05");
            written = timed_track_line(trimmed_end(row.text), duration.seconds);
        } else {
            written = trimmed_end(row.text);
        }
        // The blanks between the value and a comment after it stay, so that it stays a comment.
        text = written + value.substr(trimmed_end(value).size()) + rest;
        return true;
    }
    if (edit.part == "align") {
        if (edit.value != "l" && edit.value != "r" && edit.value != "c") {
            return refuse(error, "an alignment is l (left), r (right) or c (centred)");
        }
        const long block = option_block_start(text.data(), static_cast<long>(text.size()));
        std::string kept = block >= 0 ? text.substr(0, static_cast<std::size_t>(block)) : text;
        const std::string added = option_block(edit.value[0], row.unnumbered);
        if (added.empty()) {
            kept = trimmed_end(kept);
        } else if (block < 0 && !kept.empty() && kept.back() != ' ') {
            kept += ' ';
        }
        text = kept + added;
        return true;
    }
    return refuse(error, "a track's part is text, time or align");
}

// Puts `line` into the list of `side` before its row `row` (its count: after the last),
// starting the list where the side has none.
bool insert_track_line(TextReading& reading, std::vector<std::string>& lines, int side, int row,
                       const std::string& line, std::string& error) {
    if (side < 0 || side > 1) return refuse(error, "a side is 0 (side A) or 1 (side B)");
    const int count = reading.label->data.sides[side].count;
    if (row < 0 || row > count) return refuse(error, "there is no such place in the list");
    if (count >= MAX_ENTRIES) return refuse(error, "a side holds at most 30 tracks for quarn");
    if (row < count) {
        if (reading.entry[side][row].offset != 0) return refuse(error, "that place is inside a line too long for quarn");
        insert_lines(lines, reading.entry[side][row].line, {line});
        return true;
    }
    const int list = reading.list_directive[side];
    if (list >= 0 && count > 0) {
        insert_lines(lines, reading.entry[side][count - 1].line + 1, {line});
        return true;
    }
    if (list >= 0) {
        insert_lines(lines, reading.directives[static_cast<std::size_t>(list)].line + 1, {line});
        return true;
    }
    // A new list: side A before side B's list, side B after side A's; else before the settings.
    long at = 0;
    const int other = reading.list_directive[1 - side];
    if (other >= 0) {
        const SeenDirective& d = reading.directives[static_cast<std::size_t>(other)];
        at = side == 0 ? d.line : (d.end > 0 ? d.end + 1 : d.last_value + 1);
    } else if (reading.settings_directive >= 0) {
        at = reading.directives[static_cast<std::size_t>(reading.settings_directive)].line;
    } else {
        at = end_line(reading);
    }
    insert_lines(lines, at, closed_before(reading, at, {side == 0 ? "*A" : "*B", line, "*"}));
    return true;
}

bool set_tape(TextReading& reading, std::vector<std::string>& lines, const std::string& value, std::string& error) {
    const int minutes = read_tape_name(value.c_str());
    if (minutes <= 0) return refuse(error, "a tape is named as C60: a C and its minutes");
    char line[32];
    format_tape_line(minutes, line, sizeof line);
    const long at = reading.label->notes.tape_line;
    if (at > 0 && static_cast<std::size_t>(at) <= lines.size()) {
        lines[static_cast<std::size_t>(at - 1)] = line;
        return true;
    }
    // After the comments that open the file, where quarn-import names the tape.
    long after = 0;
    while (static_cast<std::size_t>(after) < lines.size() && !lines[static_cast<std::size_t>(after)].empty() &&
           lines[static_cast<std::size_t>(after)][0] == '%')
        ++after;
    insert_lines(lines, after + 1, {line});
    return true;
}

bool make_edit(TextReading& reading, std::vector<std::string>& lines, const TextEdit& edit, std::string& error) {
    switch (edit.kind) {
    case TextEdit::set_field: return set_text_field(reading, lines, edit.field, edit.value, error);
    case TextEdit::set_track: return set_track(reading, lines, edit, error);
    case TextEdit::add_track: {
        const std::string trouble = line_trouble(edit.value, true);
        if (!trouble.empty()) return refuse(error, trouble);
        if (edit.side < 0 || edit.side > 1) return refuse(error, "a side is 0 (side A) or 1 (side B)");
        return insert_track_line(reading, lines, edit.side, reading.label->data.sides[edit.side].count, edit.value, error);
    }
    case TextEdit::remove_track: {
        long line = 0;
        if (!row_line(reading, edit.side, edit.row, line, error)) return false;
        // A full list needs no '*' line; one track fewer, and it would take the line after it
        // as its end.
        const int list = reading.list_directive[edit.side];
        const SeenDirective* d = list >= 0 ? &reading.directives[static_cast<std::size_t>(list)] : nullptr;
        if (d != nullptr && d->end == 0 && d->values >= MAX_ENTRIES && d->last_value < end_line(reading) - 1) {
            insert_lines(lines, d->last_value + 1, {"*"});
        }
        lines.erase(lines.begin() + (line - 1));
        return true;
    }
    case TextEdit::move_track: {
        long line = 0;
        if (!row_line(reading, edit.side, edit.row, line, error)) return false;
        if (edit.to_side < 0 || edit.to_side > 1) return refuse(error, "a side is 0 (side A) or 1 (side B)");
        const std::string moved = lines[static_cast<std::size_t>(line - 1)];
        lines.erase(lines.begin() + (line - 1));
        TextReading after;
        read_text(join_lines_text(lines), "", after);
        std::vector<std::string> result = after.lines;
        if (!insert_track_line(after, result, edit.to_side, edit.to, moved, error)) return false;
        lines = result;
        return true;
    }
    case TextEdit::set_tape: return set_tape(reading, lines, edit.value, error);
    }
    return refuse(error, "no such edit");
}

}  // namespace

std::string join_lines_text(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

namespace {

// True when the conversion itself says that line `line` comes back otherwise than typed, or
// cannot be written: then a value that reads back otherwise is the conversion's doing, shown
// with its own message, not the reader's.
bool conversion_changes(const Inspection& inspection, long line) {
    for (const TextProblem& p : inspection.encoded.errors) {
        if (p.line == line) return true;
    }
    for (const TextProblem& p : inspection.encoded.warnings) {
        if (p.line == line) return true;
    }
    return false;
}

// Why quarn's reader takes `value` otherwise than it was typed: what it cut or took apart.
std::string reading_trouble(const std::string& value, const std::string& read) {
    if (value.find('%') != std::string::npos) {
        return "quarn reads a '%' after a blank as the start of a comment, so the text would end there";
    }
    if (!value.empty() && value.back() == '>') {
        return "a line that ends in <...> has it read by quarn as its option block (alignment and numbering), not "
               "as text";
    }
    return "quarn would read this line as \"" + read + "\", not as typed";
}

// Why a value set in `result` is not read at all, when quarn stops reading at a Ctrl-Z byte
// before it; "" when the text has none.
std::string ended_early(const std::string& result) {
    const std::size_t at = result.find('\x1A');
    if (at == std::string::npos) return "";
    const long line = 1 + static_cast<long>(std::count(result.begin(), result.begin() + static_cast<long>(at), '\n'));
    return "quarn stops reading at the Ctrl-Z byte (0x1A) on line " + std::to_string(line) +
           ", and the value would stand after it: remove that byte first";
}

// The edit's value read back from `result`, for the edits that set a value; false when it is
// read otherwise.
bool read_back(const std::string& result, const TextEdit& edit, const TrackRow* before, std::string& error) {
    const Inspection after = inspect_text(result, "");
    if (edit.kind == TextEdit::set_field) {
        for (const FormField& f : after.fields) {
            // The blanks kept before a comment are no part of the value.
            if (f.id != edit.field || trimmed_end(f.value) == trimmed_end(edit.value)) continue;
            if (f.span.line > 0 && conversion_changes(after, f.span.line)) return true;
            const std::string early = ended_early(result);
            if (f.span.line == 0 && !early.empty()) return refuse(error, early);
            return refuse(error, reading_trouble(edit.value, f.value));
        }
        return true;
    }
    const auto& side = after.sides[edit.side];
    if (static_cast<std::size_t>(edit.row) >= side.size()) {
        return refuse(error, "the track would not be read as a track of its list any more");
    }
    const TrackRow& row = side[static_cast<std::size_t>(edit.row)];
    if (trimmed_end(row.text) == trimmed_end(edit.value)) return true;
    if (conversion_changes(after, row.span.line)) return true;
    if (before != nullptr && before->time.empty() && !row.time.empty()) {
        return refuse(error, "a time at the end of a track's text is read by quarn as the track's time: set it as the "
                             "time instead");
    }
    return refuse(error, reading_trouble(edit.value, row.text));
}

}  // namespace

bool apply_edit(const std::string& text, const TextEdit& edit, std::string& result, std::string& error) {
    TextReading reading;
    read_text(text, "", reading);
    std::vector<std::string> lines = reading.lines;
    error.clear();
    result = text;
    // The row as it was, to tell what the edit changed in it.
    TrackRow before;
    // A setting is read back too: one put after a Ctrl-Z byte would never be read.
    const bool sets_text = (edit.kind == TextEdit::set_field && !edit.value.empty()) ||
                           (edit.kind == TextEdit::set_track && edit.part == "text");
    if (edit.kind == TextEdit::set_track && edit.side >= 0 && edit.side <= 1) {
        const Inspection shown = inspect_text(text, "");
        if (edit.row >= 0 && static_cast<std::size_t>(edit.row) < shown.sides[edit.side].size()) {
            before = shown.sides[edit.side][static_cast<std::size_t>(edit.row)];
        }
    }
    if (!make_edit(reading, lines, edit, error)) return false;
    const std::string made = join_lines_text(lines);
    if (sets_text && !read_back(made, edit, &before, error)) return false;
    result = made;
    return true;
}

namespace {

// Today's date (UTC) as the examples write a recording date, "2026.08.14": the civil date of the
// clock's day count, worked out without the C library's calendar (whose result is shared between
// threads).
std::string today_text() {
    const long long days =
        std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch()).count() / 24;
    // Days since 1970-01-01 to year, month and day, by eras of 400 years from 0000-03-01.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long day_of_era = z - era * 146097;
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long shifted_month = (5 * day_of_year + 2) / 153;
    const long long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const long long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    return text;
}

}  // namespace

std::string new_tape_text() {
    const std::string date = today_text();
    return std::string("*T\n"
                       "New Tape\n"
                       "*\n"
                       "*D\n") +
           date +
           "\n"
           "*A\n"
           "First Track\n"
           "*\n"
           "*B\n"
           "Second Track\n"
           "*\n"
           "*P\n"
           " n 1\n"
           " c 0\n"
           " s 3\n"
           " t 5\n"
           " a 2\n"
           " w 80\n"
           " h 12\n"
           "*\n";
}
