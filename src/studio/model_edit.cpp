// The edits a form makes to the text: each changes the lines it concerns, found by the reading
// of the text as quarn reads it, and leaves every other line as it is.
#include <algorithm>
#include <cstdio>
#include <ctime>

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

// `line` with characters [start, end) replaced by `value`.
std::string replace_span(const std::string& line, long start, long end, const std::string& value) {
    const std::size_t from = character_offset(line, start);
    const std::size_t to = character_offset(line, end);
    return line.substr(0, from) + value + line.substr(to);
}

void insert_lines(std::vector<std::string>& lines, long before_line, const std::vector<std::string>& added) {
    const std::size_t at = before_line < 1 ? 0 : std::min(static_cast<std::size_t>(before_line - 1), lines.size());
    lines.insert(lines.begin() + static_cast<long>(at), added.begin(), added.end());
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
    if (seen.line > 0 && seen.offset == 0) {
        // The settings line's key and value anew, its comment kept.
        std::string& shown = lines[static_cast<std::size_t>(seen.line - 1)];
        shown = replace_span(shown, 0, seen.span.end, line);
        return true;
    }
    if (reading.settings_directive >= 0) {
        const SeenDirective& block = reading.directives[static_cast<std::size_t>(reading.settings_directive)];
        insert_lines(lines, block.end > 0 ? block.end : end_line(reading), {line});
        return true;
    }
    insert_lines(lines, end_line(reading), {"*P", line, "*"});
    return true;
}

bool set_text_field(TextReading& reading, std::vector<std::string>& lines, const std::string& id,
                    const std::string& value, std::string& error) {
    if (id == "title1" || id == "title2") {
        const int slot = id == "title1" ? 0 : 1;
        const SeenValue& seen = reading.title[slot];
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
        if (seen.line > 0 && seen.offset == 0 && (slot == 0 || reading.label->data.title_last == 1 || seen.result == READ_STAR)) {
            std::string& shown = lines[static_cast<std::size_t>(seen.line - 1)];
            shown = seen.result == READ_STAR && slot == 1 ? value : replace_span(shown, seen.span.start, seen.span.end, value);
            return true;
        }
        if (slot == 1) {
            if (reading.title[0].line == 0) return refuse(error, "the title has no first line yet: set it first");
            insert_lines(lines, reading.title[0].line + 1, {value});
            return true;
        }
        insert_lines(lines, new_directive_line(reading), {"*T", value, "*"});
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (id != DATA_IDS[i]) continue;
        // A '*' line is a value too for these, which take exactly one line.
        const std::string trouble = line_trouble(value, false);
        if (!trouble.empty()) return refuse(error, trouble);
        const SeenValue& seen = reading.field[i];
        if (seen.line > 0 && seen.offset == 0) {
            std::string& shown = lines[static_cast<std::size_t>(seen.line - 1)];
            shown = replace_span(shown, seen.span.start, seen.span.end, value);
            return true;
        }
        insert_lines(lines, new_directive_line(reading), {std::string("*") + DATA_LETTERS[i], value});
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
    if (seen.line <= 0 || seen.offset != 0) {
        return refuse(error, "this track is a piece of a line too long for quarn's reader: break the line first");
    }
    line = seen.line;
    return true;
}

std::string trimmed_end(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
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
            if (!convert_to_data_file(edit.value, result)) return refuse(error, "a time is m:ss, such as 4:05");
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
    insert_lines(lines, at, {side == 0 ? "*A" : "*B", line, "*"});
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

bool apply_edit(const std::string& text, const TextEdit& edit, std::string& result, std::string& error) {
    TextReading reading;
    read_text(text, "", reading);
    std::vector<std::string> lines = reading.lines;
    error.clear();
    if (!make_edit(reading, lines, edit, error)) {
        result = text;
        return false;
    }
    result = join_lines_text(lines);
    return true;
}

std::string new_tape_text() {
    char date[32] = "2026.01.01";
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local != nullptr) std::strftime(date, sizeof date, "%Y.%m.%d", local);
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
