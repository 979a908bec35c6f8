// The catalogue for spreadsheets: RFC 4180 records, UTF-8 with a byte order mark (which
// spreadsheet programs on Windows need to read it as UTF-8), and no field that a spreadsheet
// would run as a formula.
#include <cstring>

#include "catalog.h"

namespace {

const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
const char RECORD_END[] = "\r\n";

// The characters that make a spreadsheet read a field as a formula, the full-width forms
// included, which Japanese input turns into the same.
bool starts_formula(const std::string& text) {
    // An empty text has to be turned away first: its text[0] is NUL, and strchr finds the NUL that
    // ends its own list, so an empty field would count as a formula.
    if (text.empty()) return false;
    if (std::strchr("=+-@\t\r", text[0]) != nullptr) return true;
    static const char* const FULL_WIDTH[] = {
        "\xEF\xBC\x9D",  // ＝
        "\xEF\xBC\x8B",  // ＋
        "\xEF\xBC\x8D",  // －
        "\xEF\xBC\xA0",  // ＠
    };
    for (const char* form : FULL_WIDTH) {
        // A text shorter than three bytes compares as unequal here, so no length check is needed.
        if (text.compare(0, 3, form) == 0) return true;
    }
    return false;
}

// Takes the fields as plain text and passes them through csv_field itself. A caller that escaped a
// field beforehand would get its quotes doubled twice.
void add_record(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csv_field(fields[i]);
    }
    out += RECORD_END;
}

// Gathers the troubles of the whole tape into one field, the header texts first, then side A's
// tracks and side B's. list_troubles puts the "; " between entries, so nothing is joined here, and
// a tape without troubles gives an empty field.
std::string troubles_of(const Tape& tape) {
    std::string list;
    for (const ShownText& text : {tape.title_lines[0], tape.title_lines[1], tape.date, tape.bias, tape.nr, tape.source}) {
        list_troubles(text, list);
    }
    for (const std::vector<TapeTrack>& side : tape.sides) {
        for (const TapeTrack& track : side) list_troubles(track.text, list);
    }
    return list;
}

// A track as the card prints it: its number, a blank, its text.
std::string track_line(const TapeTrack& track) {
    const std::string text = joined_text(track.text);
    // Number "1." and text "Highway Star" give "1. Highway Star"; an entry without a number gets
    // no leading blank.
    return track.number.empty() ? text : track.number + " " + text;
}

// Puts a whole side into one field, a line feed between tracks and none after the last. That line
// feed is what makes csv_field quote the field, so the record stays in one piece.
std::string side_lines(const std::vector<TapeTrack>& tracks) {
    std::string lines;
    for (const TapeTrack& track : tracks) {
        if (!lines.empty()) lines += '\n';
        lines += track_line(track);
    }
    return lines;
}

std::string time_of(const TapeTrack& track) {
    // NO_TIME is a marker and no duration, so it must not reach format_duration; the field stays
    // empty instead.
    if (track.seconds == NO_TIME) return "";
    char text[32];
    format_duration(track.seconds, text, sizeof text);
    return text;
}

}  // namespace

// The first character decides on the "'" and the whole text on the quoting. =1+1 becomes "'=1+1"
// with the double quotes written, the apostrophe inside them; Say "Hi" becomes "Say ""Hi"""; Road
// Songs comes back unchanged.
std::string csv_field(const std::string& text) {
    const bool formula = starts_formula(text);
    if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string field = "\"";
    if (formula) field += '\'';
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

// The header records and the records below them are matched by position alone: 18 fields per tape,
// 9 per track. A column added to one list needs its field at the same place in the other. A
// missing value is written as an empty field, which keeps the later columns in place.
std::string catalogue_csv(const std::vector<Tape>& tapes, bool per_track) {
    std::string out = BYTE_ORDER_MARK;
    if (!per_track) {
        add_record(out, {"File", "Title 1", "Title 2", "Date", "Bias", "N.R.", "Source", "Case", "Tracks A",
                         "Tracks B", "Time A", "Time B", "Tape", "Side A", "Side B", "Preview", "PDF",
                         "Cannot print"});
        for (const Tape& tape : tapes) {
            add_record(out, {shown_name(tape.name), joined_text(tape.title_lines[0]), joined_text(tape.title_lines[1]),
                             joined_text(tape.date), joined_text(tape.bias), joined_text(tape.nr),
                             joined_text(tape.source), tape.case_name, std::to_string(tape.sides[SIDE_A].size()),
                             std::to_string(tape.sides[SIDE_B].size()), side_time_text(tape.times[SIDE_A]),
                             side_time_text(tape.times[SIDE_B]), tape_text(tape), side_lines(tape.sides[SIDE_A]),
                             side_lines(tape.sides[SIDE_B]), shown_name(tape.preview), shown_name(tape.pdf),
                             troubles_of(tape)});
        }
        return out;
    }
    add_record(out, {"File", "Title 1", "Title 2", "Side", "Row", "Number", "Track", "Time", "Cannot print"});
    for (const Tape& tape : tapes) {
        // A side without tracks adds no record, so a tape with both sides empty does not appear in
        // this layout at all.
        for (int side = SIDE_A; side <= SIDE_B; ++side) {
            for (std::size_t row = 0; row < tape.sides[side].size(); ++row) {
                const TapeTrack& track = tape.sides[side][row];
                std::string troubles;
                // Lists this track's troubles alone; those of the title and the other header texts
                // appear in the layout with one record per tape.
                list_troubles(track.text, troubles);
                // The row counts from 1 and starts again on side B. It is the place in the side,
                // apart from the printed number, which can be empty.
                add_record(out, {shown_name(tape.name), joined_text(tape.title_lines[0]),
                                 joined_text(tape.title_lines[1]), side == SIDE_A ? "A" : "B", std::to_string(row + 1), track.number,
                                 joined_text(track.text), time_of(track), troubles});
            }
        }
    }
    return out;
}
