// The checks on what quarn will draw: the final label data, after every directive has run.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../layout/layout.h"
#include "run.h"

namespace {

// Walks the finished label data and adds a finding for text or measures that would print wrongly,
// not print, or stop LaTeX. The entry function at the end checks the title lines, then the tracks,
// the data fields and the seal measures, and all of them append to the one findings list in the
// shared run. A source line of 0 makes a check pass over its item, as there is no line to report
// against. Track numbers come from a separately prepared copy of the data, so that copy must be
// ready before the tracks are checked.
const char* const CASE_WORDS[] = {"the normal case", "the slim case with data band", "the slim case without data band"};

// A track text that starts with a number of its own: digits, then '.' or ')', then a blank or
// the end.
bool starts_with_number(const char* text) {
    // Up to three digits count, so "12) Song" matches, while "1999. Live" fails on length and "3.5
    // Miles" on the missing blank. A text that ends right after its digits fails the punctuation
    // test, so the byte at pos + 1 is read only when pos is not the terminator.
    std::size_t pos = 0;
    while (is_blank(byte_at(text, pos))) ++pos;
    const std::size_t digits = pos;
    while (is_digit(byte_at(text, pos))) ++pos;
    if (pos == digits || pos - digits > 3) return false;
    if (text[pos] != '.' && text[pos] != ')') return false;
    const unsigned char after = byte_at(text, pos + 1);
    return after == '\0' || is_blank(after);
}

void check_entries(CheckRun& run, const LabelData& prepared) {
    const LabelData& data = run.data;
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        for (int i = 0; i < data.sides[side].count; ++i) {
            const long line = run.sources.entry_line[side][i];
            if (line == 0) continue;
            const TrackEntry& entry = data.sides[side].entries[i];
            char what[32];
            std::snprintf(what, sizeof what, "side %c track %d", side == SIDE_A ? 'A' : 'B', i + 1);
            // Only a list that ends at once, while an earlier one stands, puts a '*' line there.
            if (entry.text[0] == '*') {
                add_finding(run.findings, line,
                            "the '*' line \"%s\" ends the side %c list at once, so the earlier list stays, but with "
                            "this line printed as its track 1; put a track line before it, or leave the empty list "
                            "out",
                            entry.text, side == SIDE_A ? 'A' : 'B');
            }
            check_printed_text(run.findings, line, what, entry.text, run.notes.entry[side][i]);
            // Both copies share side and index, so this number belongs to the same track. When it
            // is empty nothing is doubled and the text may keep its own: "1. Intro" is reported
            // only if a number such as "1." would precede it, giving "1. 1. Intro".
            const char* number = prepared.sides[side].entries[i].number;
            if (number[0] != '\0' && starts_with_number(entry.text)) {
                add_finding(run.findings, line,
                            "%s \"%s\" begins with a number of its own, and quarn numbers the tracks itself: it "
                            "prints \"%s %s\"; leave the number out, end the line with <\\> for no number, or set "
                            "\" n 0\" to number no track",
                            what, entry.text, number, entry.text);
            }
        }
    }
}

struct DataField {
    char letter;
    const char* text;
    long line;
    // A reference into the run's notes, like the borrowed text pointer, so a DataField must not
    // outlive the run.
    const TextNote& note;
};

void check_data_fields(CheckRun& run, const CaseGeometry& geometry) {
    const LabelData& data = run.data;
    const DataField fields[] = {
        {'D', data.date_text, run.sources.date_line, run.notes.date},
        {'I', data.bias_text, run.sources.bias_line, run.notes.bias},
        {'N', data.nr_text, run.sources.nr_line, run.notes.nr},
        {'S', data.source_text, run.sources.source_line, run.notes.source},
    };
    const std::int16_t kind = data.settings.case_kind;
    for (const DataField& field : fields) {
        if (field.line == 0) continue;
        const char* name = directive_name(static_cast<unsigned char>(field.letter));
        // The noise reduction is printed on the seals too, whatever the case.
        if (!geometry.has_data_band && field.letter != 'N') {
            // The message shows the raw case code, but the wording index falls back to 0 outside 0
            // to 2, which keeps the array access in bounds. The continue then skips the
            // printed-text check for a field that is not printed.
            add_finding(run.findings, field.line,
                        "the %s \"%s\" is not printed: case %d, %s, has no data band (\" c 1\" selects the slim case "
                        "with one)",
                        name, field.text, kind, CASE_WORDS[kind >= 0 && kind <= 2 ? kind : 0]);
            continue;
        }
        check_printed_text(run.findings, field.line, name, field.text, field.note);
    }
}

// True when LaTeX cannot take `mm`, written as quarn writes it ("%.2f"), times \unitlength
// (1 mm): TeX's arithmetic, which stops at 2^30 - 1 scaled points.
bool exceeds_tex_dimension(double mm) {
    if (!std::isfinite(mm)) return true;
    // The largest finite double needs 309 digits before the point, so 400 bytes hold it with its
    // decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(mm));
    const char* point = std::strchr(text, '.');
    // Six or more whole digits are already far beyond the limit, and stopping here keeps the whole
    // part small enough for a 32-bit long.
    if (point == nullptr || point - text > 5) return true;
    long whole = 0;
    for (const char* p = text; p < point; ++p) whole = whole * 10 + (*p - '0');
    // The fraction as TeX rounds two decimals to 16 binary places.
    long fraction = 0;
    // Works from the last digit back, with one extra binary place for the rounding below. For
    // 5758.34 the fraction becomes 22282 and the total 1073740384, which fits; 5758.35 gives 22938
    // and 1073742250, which is over 1073741823.
    for (int k = 2; k >= 1; --k) fraction = (fraction + (point[k] - '0') * 131072L) / 10;
    fraction = (fraction + 1) / 2;
    const long long unit = 186467;  // 1 mm in scaled points
    const long long total = whole * unit + (unit * fraction) / 65536;
    return total > 0x3FFFFFFFLL;
}

void check_seal_measures(CheckRun& run) {
    const SealGeometry seal = compute_seal_geometry(run.data.settings);
    const long width_line = run.setting_line[SETTING_SEAL_WIDTH];
    const long height_line = run.setting_line[SETTING_SEAL_HEIGHT];
    if (width_line != 0 && (exceeds_tex_dimension(seal.width) || exceeds_tex_dimension(seal.text_width))) {
        add_finding(run.findings, width_line,
                    "the seal width %.2f mm is beyond the largest dimension TeX takes (5758.34 mm): LaTeX stops with "
                    "\"Dimension too large\"; give the seal's real width in mm",
                    seal.width);
    }
    // The derived lengths are tested as well, because a height that fits does not prove that they
    // do.
    if (height_line != 0 && (exceeds_tex_dimension(seal.height) || exceeds_tex_dimension(seal.picture_height) ||
                             exceeds_tex_dimension(seal.upper_y))) {
        add_finding(run.findings, height_line,
                    "the seal height %.2f mm makes the seal picture %.2f mm high, beyond the largest dimension TeX "
                    "takes (5758.34 mm): LaTeX stops with \"Dimension too large\"; give the seal's real height in mm",
                    seal.height, seal.picture_height);
    }
}

}  // namespace

void check_printed_label(CheckRun& run) {
    const LabelData& data = run.data;
    const CaseGeometry geometry =
        compute_case_geometry(data.settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    // title_last is the index of the last title slot, so 1 means two lines and any other value
    // checks just the first.
    const int title_count = data.title_last == 1 ? 2 : 1;
    for (int slot = 0; slot < title_count; ++slot) {
        const long line = run.sources.title_line[slot];
        if (line == 0) continue;
        check_printed_text(run.findings, line, slot == 0 ? "title line 1" : "title line 2", data.title_lines[slot],
                           run.notes.title[slot]);
    }
    // The number texts that quarn will write before the tracks.
    const std::unique_ptr<LabelData> prepared(new LabelData(data));
    // Runs on the heap copy, so the checks still quote the texts as they stand in run.data.
    prepare_track_lines(*prepared);
    check_entries(run, *prepared);
    check_data_fields(run, geometry);
    check_seal_measures(run);
}
