// The text read as quarn reads it: its form with where each value lies, quarn-check's findings
// with their fixes, and the tape times as the catalogue words them.
#include <algorithm>
#include <cstring>

#include "catalog/catalog.h"
#include "check/check.h"
#include "check/findings.h"
#include "check/times.h"
#include "convert/convert.h"
#include "model_reading.h"

namespace {

// What the watching of the reading keeps: where each piece lies in its physical line, and the
// directive being carried out.
struct Watch {
    // The reading being filled; watch_value writes its slots and its directive counts through this
    // pointer.
    TextReading* reading;
    long piece_offset = 0;
    int last_length = 0;
    bool at_line_start = true;
    // Index into reading.directives, or -1 while no directive is being carried out. An index stays
    // good when that vector grows, where a pointer kept here would not.
    int directive = -1;
};

// Called for each piece read. A piece that ends in a newline makes the next one start at offset 0;
// otherwise the next starts where this one stopped. A line read as 80 and then 20 bytes gives
// offsets 0 and 80, which place_value adds to positions within the piece.
void watch_piece(void* context, const char* bytes, int length) {
    Watch& watch = *static_cast<Watch*>(context);
    watch.piece_offset = watch.at_line_start ? 0 : watch.piece_offset + watch.last_length;
    watch.last_length = length;
    watch.at_line_start = length > 0 && bytes[length - 1] == '\n';
}

// Where the value of `line` (the reader's text, its first `skip` bytes not part of the value)
// lies in the editor's line: the span of every character whose spelling lies in the value's
// bytes, and the value as the editor's line has it there.
void place_value(const TextReading& reading, const DataLine& line, long offset, std::size_t skip, unsigned char letter,
                 SeenValue& seen) {
    seen.line = line.line_number;
    seen.offset = offset;
    const std::size_t index = static_cast<std::size_t>(line.line_number - 1);
    // For a line number outside the editor's lines the slot keeps its line and offset, with no
    // span and no value.
    if (line.line_number < 1 || index >= reading.lines.size()) return;
    const std::size_t length = static_cast<std::size_t>(line.length);
    skip = std::min(skip, length);
    const std::string& shown = reading.lines[index];
    const std::size_t at = static_cast<std::size_t>(offset);
    seen.span.line = line.line_number;
    seen.span.start = shown_column(reading, line.line_number, at + skip, letter);
    // The end is held at or after the start, so the length taken below cannot go negative and wrap
    // round as an unsigned count.
    seen.span.end = std::max(seen.span.start, shown_column(reading, line.line_number, at + length, letter));
    // Spans count characters and substr counts bytes, so both ends go through character_offset.
    const std::size_t from = character_offset(shown, seen.span.start);
    seen.value = shown.substr(from, character_offset(shown, seen.span.end) - from);
}

// Called for each value line that a directive takes. It does two separate things: it counts the
// line for the current directive, then places it in the slot for its letter. import_into_side
// relies on the counts to know where a list stops.
void watch_value(void* context, const ValueLine& value) {
    Watch& watch = *static_cast<Watch*>(context);
    TextReading& reading = *watch.reading;
    if (value.result == READ_END || value.line == nullptr) return;
    SeenDirective* directive = watch.directive >= 0 ? &reading.directives[static_cast<std::size_t>(watch.directive)] : nullptr;
    if (directive != nullptr) {
        if (value.result == READ_STAR && value.letter != 'D' && value.letter != 'I' && value.letter != 'N' &&
            value.letter != 'S') {
            directive->end = value.line->line_number;
        } else {
            directive->last_value = value.line->line_number;
            ++directive->values;
        }
    }
    SeenValue* seen = nullptr;
    std::size_t skip = 0;
    switch (value.letter) {
    case 'T':
        // The index is checked before it is used, so a line past the slots is still counted above
        // but is placed nowhere.
        if (value.index >= 0 && value.index < 2) seen = &reading.title[value.index];
        break;
    case 'D': seen = &reading.field[0]; break;
    case 'I': seen = &reading.field[1]; break;
    case 'N': seen = &reading.field[2]; break;
    case 'S': seen = &reading.field[3]; break;
    case 'A':
    case 'B':
        if (value.index >= 0 && value.index < MAX_ENTRIES) seen = &reading.entry[value.letter == 'A' ? 0 : 1][value.index];
        break;
    case 'P':
        if (value.setting != SETTING_NONE) {
            seen = &reading.setting[value.setting];
            skip = 3;   // the value from the fourth byte on
        }
        break;
    default: break;
    }
    if (seen == nullptr) return;
    *seen = SeenValue();
    // The slot was cleared just above, so a second *D replaces the first completely, even where
    // place_value returns early and sets no span.
    seen->result = value.result;
    place_value(reading, *value.line, watch.piece_offset, skip, static_cast<unsigned char>(value.letter), *seen);
}

// In the order of the reading.field slots, which watch_value fills for D, I, N and S.
const char* const FIELD_IDS[4] = {"date", "bias", "nr", "source"};

struct SettingId {
    const char* id;
    SettingField field;
};
const SettingId SETTING_IDS[] = {
    {"numbering", SETTING_NUMBERING}, {"list_size", SETTING_LIST_SIZE},   {"title_size", SETTING_TITLE_SIZE},
    {"seal_size", SETTING_SEAL_SIZE}, {"case_kind", SETTING_CASE_KIND},   {"seal_width", SETTING_SEAL_WIDTH},
    {"seal_height", SETTING_SEAL_HEIGHT},
};

FormField form_field(const char* id, const SeenValue& seen) {
    FormField field;
    field.id = id;
    if (seen.line > 0) {
        field.value = seen.value;
        field.span = seen.span;
    }
    return field;
}

// The row of entry `index` of `side`, its time as the tapetime module reads it.
TrackRow track_row(const TextReading& reading, int side, int index) {
    const LabelData& data = reading.label->data;
    const TrackEntry& entry = data.sides[side].entries[index];
    const SeenValue& seen = reading.entry[side][index];
    TrackRow row;
    row.span = seen.span;
    // An empty alignment becomes 'c', one that starts with 'r' stays 'r', and anything else
    // becomes 'l'.
    row.align = entry.align[0] == 'r' ? 'r' : entry.align[0] == '\0' ? 'c' : 'l';
    row.unnumbered = entry.unnumbered != 0;
    row.seconds = entry_time(data, side, index, &reading.label->notes);
    const std::string text = entry.text;
    const Duration duration = read_duration(entry.text);
    std::string own = text;
    if (duration.found) {
        // The text is cut where track_line_text_end puts its end, and the time runs from
        // duration.start to the end of the line less trailing blanks. Both are cut as data bytes
        // and converted afterwards, because duration.start is a byte position.
        own = text.substr(0, track_line_text_end(text, duration.start));
        std::string time = text.substr(duration.start);
        while (!time.empty() && (time.back() == ' ' || time.back() == '\t')) time.pop_back();
        row.time = data_line_to_utf8(time);
    }
    row.text = data_line_to_utf8(own);
    // The row's text as the line has it: the characters whose spelling lies before the time.
    if (seen.line > 0 && seen.value.compare(0, row.text.size(), row.text) != 0) {
        // Reached when the editor's line does not begin with the text read back, as when the
        // conversion changed its spelling. The end of the text is then found as a column of the
        // whole line.
        const long end = shown_column(reading, seen.line, static_cast<std::size_t>(seen.offset) + own.size(),
                                      static_cast<unsigned char>(side == SIDE_A ? 'A' : 'B'));
        // The column is made relative to the value and kept within it: a span from 2 to 14 and an
        // end at column 10 give the first 8 characters.
        const long chars = std::max(0L, std::min(end - seen.span.start, seen.span.end - seen.span.start));
        row.text = seen.value.substr(0, character_offset(seen.value, chars));
    }
    return row;
}

// Turns a finding's fix into an edit and writes its button text to label. A tape fix of 90 gives
// the value "C90" and "name the tape C90"; a fix of 3 with key 's' sets list_size and reads "set
// the list size to 3". A key other than 's' or 't' is taken as the seal size.
TextEdit fix_edit(const FindingFix& fix, std::string& label) {
    TextEdit edit;
    if (fix.kind == FIX_TAPE) {
        edit.kind = TextEdit::set_tape;
        edit.value = "C" + std::to_string(fix.value);
        label = "name the tape " + edit.value;
        return edit;
    }
    edit.kind = TextEdit::set_field;
    edit.value = std::to_string(fix.value);
    const char* id = fix.key == 's' ? "list_size" : fix.key == 't' ? "title_size" : "seal_size";
    const char* words = fix.key == 's' ? "the list size" : fix.key == 't' ? "the title size" : "the seal size";
    edit.field = id;
    label = std::string("set ") + words + " to " + edit.value;
    return edit;
}

// TAPE_UNKNOWN leaves the switch and shares the last return with any value outside the
// enumeration.
const char* fit_word(TapeFit fit) {
    switch (fit) {
    case TAPE_FITS: return "fits";
    case TAPE_OVER: return "over";
    case TAPE_UNKNOWN: break;
    }
    return "unknown";
}

}  // namespace

// Turns a count of data bytes in a line into a character column of the editor's line. It tries the
// cheap reading back first, then the conversion of growing starts, then a clamped count. A line
// outside the text gives 0, and a byte count past the line's end is cut to its length.
long shown_column(const TextReading& reading, long line, std::size_t bytes, unsigned char letter) {
    if (line < 1 || static_cast<std::size_t>(line) > reading.lines.size()) return 0;
    const std::size_t index = static_cast<std::size_t>(line - 1);
    const std::string& shown = reading.lines[index];
    const std::string& sjis = reading.encoded.sjis_lines[index];
    bytes = std::min(bytes, sjis.size());
    const long shown_length = count_characters(shown);
    // A line that reads back as typed (every line the file had as it is): the characters of
    // the bytes read back.
    const std::string back = data_line_to_utf8(sjis.substr(0, bytes));
    // Two double-byte characters are 4 data bytes: they read back as 2 characters, and if the
    // shown line starts with them the column is 2, whatever their length in UTF-8.
    if (shown.compare(0, back.size(), back) == 0) return count_characters(back);
    // A line the conversion wrote: the longest start of it whose conversion, on a line of the
    // same directive, is a start of those bytes. A conversion looks ahead ("---", "ﾊﾟ"), so
    // every start is tried; a line read in pieces is left to the clamp below, its edits refused.
    const std::vector<std::string>& converted = reading.encoded.converted_from;
    const std::string& from = index < converted.size() ? converted[index] : back;
    // The column found below is counted in `from` but used in the shown line, so the two must have
    // the same number of characters.
    if (index < converted.size() && !from.empty() && sjis.size() <= QUARN_LINE_BYTES &&
        count_characters(from) == shown_length) {
        // The directive line goes before the text so that it is converted under the rules of its
        // own letter; its output is skipped again before comparing.
        const std::string directive = std::string("*") + static_cast<char>(letter) + "\n";
        long column = 0;
        // There is no early exit, because a start that fails or does not match may be followed by
        // a longer one that does. The last match wins.
        for (long k = 0; k <= shown_length; ++k) {
            ConvertResult result;
            if (!convert_to_data_file(directive + from.substr(0, character_offset(from, k)), result)) continue;
            // The newline comes out as CR LF, so "*A\n" of 3 bytes takes 4 in the output. The min
            // keeps the subtraction below from wrapping when the output is shorter.
            const std::size_t own = std::min(result.output.size(), directive.size() + 1);  // "*X" CR LF
            const std::size_t size = result.output.size() - own;
            if (size <= bytes && sjis.compare(0, size, result.output, own, size) == 0) column = k;
        }
        return column;
    }
    return std::min(count_characters(back), shown_length);
}

// Reads the encoded text with the reader itself and records where each directive and value was
// seen. It expects a fresh TextReading: directives are appended and slots are overwritten, but
// nothing left from an earlier reading is cleared.
void read_text(const std::string& text, const std::string& original, TextReading& reading) {
    reading.lines = split_text_lines(text);
    build_encoding(text, original, reading.encoded);
    reading.label.reset(new TimedLabel());
    init_label_data(reading.label->data);
    init_time_notes(reading.label->notes);
    const std::unique_ptr<InputStream> in(new InputStream());
    // The stream reads from reading.encoded.bytes, so build_encoding must come first and the bytes
    // must not change while the loop runs.
    open_input_memory(*in, reading.encoded.bytes.data(), reading.encoded.bytes.size());
    Watch watch;
    watch.reading = &reading;
    InputObserver mine{};
    mine.context = &watch;
    mine.piece = watch_piece;
    mine.value_line = watch_value;
    // The stream has one observer, so ours is handed to the time notes' observer instead of being
    // set beside it.
    const InputObserver observer = time_observer(reading.label->notes, *in, &mine);
    in->observer = &observer;
    DataLine line;
    while (read_data_line(*in, line) != READ_END) {
        SeenDirective directive;
        // A line too short to have a second byte gets letter 0, which matches no case below.
        directive.letter = line.length >= 2 ? static_cast<unsigned char>(line.text[1]) : 0;
        directive.line = line.line_number;
        reading.directives.push_back(directive);
        const int index = static_cast<int>(reading.directives.size()) - 1;
        // Set just for the call to apply_directive, so that the value lines it takes are counted
        // for this directive and no other.
        watch.directive = index;
        apply_directive(*in, reading.label->data, line);
        watch.directive = -1;
        const SeenDirective& done = reading.directives.back();
        switch (done.letter) {
        case 'A':
        case 'B': {
            // A list that takes no line leaves the earlier one in force.
            const int side = done.letter == 'A' ? 0 : 1;
            // With three tracks under a first *A and none under a second, the first stays the
            // side's list; if both have tracks, the later one is used. An empty list is kept when
            // it is the first, so that an import has a directive to fill.
            if (done.values > 0 || reading.list_directive[side] < 0) reading.list_directive[side] = index;
            break;
        }
        case 'P': reading.settings_directive = index; break;
        case 'T': reading.title_directive = index; break;
        default: break;
        }
    }
    // The observer and the watch it points to are locals of this function, so the stream lets go
    // of them before they end.
    in->observer = nullptr;
}

// Builds all that the editor shows from one reading. The fields and tracks come from the watched
// values, while the findings come from a separate check of the same encoded bytes, so their line
// numbers agree.
Inspection inspect_text(const std::string& text, const std::string& original) {
    TextReading reading;
    read_text(text, original, reading);
    Inspection inspection;
    const LabelData& data = reading.label->data;
    inspection.fields.push_back(form_field("title1", reading.title[0]));
    // The slot may still hold a second title from an earlier *T, as a later *T with one line does
    // not clear it. The label's own title_last decides, and a '*' in that place is not shown as a
    // title.
    inspection.fields.push_back(data.title_last == 1 && reading.title[1].result == READ_LINE
                                    ? form_field("title2", reading.title[1])
                                    : form_field("title2", SeenValue()));
    for (int i = 0; i < 4; ++i) inspection.fields.push_back(form_field(FIELD_IDS[i], reading.field[i]));
    // Each setting gets a field even when the text has none, so the form keeps the same fields in
    // the same order for any text.
    for (const SettingId& setting : SETTING_IDS) {
        inspection.fields.push_back(form_field(setting.id, reading.setting[setting.field]));
    }
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        for (int i = 0; i < data.sides[side].count; ++i) inspection.sides[side].push_back(track_row(reading, side, i));
    }

    FindingList findings;
    check_data_findings(reading.encoded.bytes, findings);
    // The findings are worded in CP932, so each message is converted before it is shown.
    for (const Finding& finding : ordered_findings(findings)) {
        TextFinding shown;
        shown.line = finding.line;
        std::size_t unknown = 0;
        shown.message = cp932_to_utf8(finding.message, unknown);
        if (finding.fix.kind != FIX_NONE) {
            shown.has_fix = true;
            shown.fix = fix_edit(finding.fix, shown.fix_label);
        }
        inspection.findings.push_back(shown);
    }

    // The times as quarn-check --times judges them, worded as the catalogue words them.
    std::vector<TimesRow> rows;
    add_times_rows(rows, "", *reading.label, NO_TAPE_CHOICE);
    SideTime times[2];
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        // The rows are indexed by side, which needs side A's row first and side B's second.
        const TimesRow& row = rows[static_cast<std::size_t>(side)];
        times[side] = row.time;
        SideTimes& shown = inspection.times[side];
        shown.lines = row.time.lines;
        shown.untimed = row.time.untimed;
        shown.seconds = row.time.seconds;
        shown.fit = fit_word(row.fit);
        shown.text = side_time_text(row.time);
    }
    Tape tape;
    tape.times[SIDE_A] = times[SIDE_A];
    tape.times[SIDE_B] = times[SIDE_B];
    tape.tape_minutes = shown_tape_minutes(times, reading.label->notes);
    // Taken from side A's row, since both sides are on one tape.
    inspection.tape_minutes = rows[0].tape_minutes;
    // Tells a tape length noted from the text, above 0, from one that was merely worked out.
    inspection.tape_named = reading.label->notes.tape_minutes > 0;
    inspection.tape_text = tape_text(tape);

    inspection.encoded.errors = reading.encoded.errors;
    inspection.encoded.warnings = reading.encoded.warnings;
    if (reading.encoded.more_errors) {
        // Line and column 0 mean that this message belongs to no single place.
        inspection.encoded.errors.push_back({0, 0, "and more characters past these that cannot be written in Shift-JIS"});
    }
    // Judged after the closing message is added, so that one counts as an error too. The bytes are
    // handed over when there are no errors; warnings do not hold them back.
    inspection.encoded.ok = inspection.encoded.errors.empty();
    if (inspection.encoded.ok) inspection.encoded.bytes = reading.encoded.bytes;
    return inspection;
}
