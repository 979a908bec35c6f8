// The fit checks on the final label data.
#include "fit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../layout/layout.h"
#include "metrics.h"
#include "texts.h"

namespace {

constexpr std::size_t ADVICE_SIZE = 160;
constexpr int NO_SIZE = -1;

bool is_size_code(int code) {
    return font_size_of(code) != nullptr;
}

double height_mm(const TextExtent& extent) {
    return (extent.height + extent.depth) * MM_PER_POINT;
}

// What sets a text's size: the settings line that a user changes to make it fit.
struct SizeOwner {
    const char* name;   // as the advice names it, with its key
    bool adjustable;    // false for a size that the document fixes
};

const SizeOwner TITLE_SIZE_OWNER = {"the title size ('t')", true};
const SizeOwner LIST_SIZE_OWNER = {"the list size ('s')", true};
const SizeOwner SEAL_SIZE_OWNER = {"the seal size ('a')", true};
const SizeOwner DATA_BAND_OWNER = {"", false};

// Rounded up to the tenth, so that cutting that much is enough.
double mm_to_cut(double excess) {
    return std::ceil(excess * 10.0 - 1e-9) / 10.0;
}

// ", or set the list size ('s') to 2 (\footnotesize) or less", or nothing when no code helps.
void size_advice(char* out, const SizeOwner& owner, int fitting) {
    out[0] = '\0';
    if (!owner.adjustable || fitting == NO_SIZE) return;
    std::snprintf(out, ADVICE_SIZE, "set %s to %d (%s)%s", owner.name, fitting, FONT_SIZES[fitting].command,
                  fitting > 0 ? " or less" : "");
}

// One text in one box, and where it came from.
struct BoxedText {
    long line;
    const char* what;       // names the text in the message
    const char* quoted;     // the user's text
    const char* written;    // the text as the document has it
    int size;
    double box_width;
    const char* box_name;
    const char* counted;    // what the width counts besides the user's text, or ""
    const SizeOwner* owner;
};

void check_width(FindingList& findings, const BoxedText& box) {
    if (box.line == 0 || !(box.box_width > 0.0)) return;
    const double width = estimate_width_mm(box.written, box.size);
    if (width <= box.box_width) return;
    char advice[ADVICE_SIZE];
    size_advice(advice, *box.owner, largest_fitting_size(box.written, box.size, box.box_width, 0.0, 0.0));
    const FontSize& size = FONT_SIZES[box.size];
    add_finding(findings, box.line, "%s \"%s\" is too wide for %s: %.2f mm at %s (%s pt)%s, the box is %.2f mm; shorten it by %.1f mm%s%s%s",
                box.what, box.quoted, box.box_name, width, size.command, size.points_text, box.counted, box.box_width,
                mm_to_cut(width - box.box_width), advice[0] != '\0' ? ", or " : "", advice,
                box.owner->adjustable ? "" : " (the data band is always set at \\small)");
}

// The seal title is set flush left and the N.R. mark flush right in one box.
void check_seal_mark(FindingList& findings, const BoxedText& title, const char* mark_text) {
    if (title.line == 0 || !(title.box_width > 0.0)) return;
    char mark[LINE_SIZE + 24];
    std::snprintf(mark, sizeof mark, "\\underline{N.R. %s}", mark_text);
    const double mark_width = estimate_width_mm(mark, NR_MARK_SIZE);
    const double title_width = estimate_width_mm(title.written, title.size);
    // A title too wide on its own has its finding already.
    if (title_width > title.box_width || title_width + mark_width <= title.box_width) return;
    char advice[ADVICE_SIZE];
    size_advice(advice, *title.owner,
                largest_fitting_size(title.written, title.size, title.box_width, mark_width, 0.0));
    const FontSize& size = FONT_SIZES[title.size];
    add_finding(findings, title.line,
                "the seal title \"%s\" and the N.R. mark \"N.R. %s\" overprint each other on the seal label: %.2f mm "
                "at %s (%s pt) and %.2f mm at %s (%s pt) in a box of %.2f mm; shorten them by %.1f mm together%s%s",
                title.quoted, mark_text, title_width, size.command, size.points_text, mark_width,
                FONT_SIZES[NR_MARK_SIZE].command, FONT_SIZES[NR_MARK_SIZE].points_text, title.box_width,
                mm_to_cut(title_width + mark_width - title.box_width), advice[0] != '\0' ? ", or " : "", advice);
}

// A title line or the seal title taller than its box runs into what lies above or below it.
void check_height(FindingList& findings, const BoxedText& box, double box_height, const char* room, const char* effect) {
    if (box.line == 0) return;
    const double height = height_mm(measure_text(box.written, box.size));
    if (height <= box_height) return;
    char advice[ADVICE_SIZE];
    size_advice(advice, *box.owner, largest_fitting_size(box.written, box.size, 0.0, 0.0, box_height));
    const FontSize& size = FONT_SIZES[box.size];
    add_finding(findings, box.line, "%s \"%s\" is %.2f mm tall at %s (%s pt), more than the %.2f mm of %s, so %s%s%s",
                box.what, box.quoted, height, size.command, size.points_text, box_height, room, effect,
                advice[0] != '\0' ? "; " : "", advice);
}

}  // namespace

double estimate_width_mm(const char* written, int size_code) {
    return measure_text(written, size_code).width * MM_PER_POINT;
}

int largest_fitting_size(const char* written, int size_code, double width, double beside, double height) {
    for (int code = size_code - 1; code >= 0; --code) {
        const TextExtent extent = measure_text(written, code);
        if (width > 0.0 && extent.width * MM_PER_POINT + beside > width) continue;
        if (height > 0.0 && height_mm(extent) > height) continue;
        return code;
    }
    return NO_SIZE;
}

void check_fit(FindingList& findings, const LabelData& data, const TextSources& sources) {
    // The track lines as written: their numbers and the thin-space prefix count.
    const std::unique_ptr<LabelData> prepared(new LabelData(data));
    prepare_track_lines(*prepared);
    const PrintSettings& settings = data.settings;
    const CaseGeometry geometry =
        compute_case_geometry(settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    const SealGeometry seal = compute_seal_geometry(settings);
    // A size line with no valid code leaves the size that LaTeX has in force there: the data
    // band's \small on a card that has one, else the picture's normal size.
    const int in_force = geometry.has_data_band ? DATA_BAND_SIZE : PICTURE_SIZE;
    const int title_size = is_size_code(settings.title_size) ? settings.title_size : in_force;
    const int list_size = is_size_code(settings.list_size) ? settings.list_size : title_size;
    const int seal_size = is_size_code(settings.seal_size)   ? settings.seal_size
                          : is_size_code(settings.list_size)  ? settings.list_size
                          : is_size_code(settings.title_size) ? settings.title_size
                                                              : PICTURE_SIZE;

    if (geometry.has_data_band) {
        struct Field {
            long line;
            const char* label;
            const char* text;
        };
        const Field fields[] = {
            {sources.date_line, "DATE : ", data.date_text},
            {sources.bias_line, "BIAS : ", data.bias_text},
            {sources.nr_line, "DOLBY : ", data.nr_text},
            {sources.source_line, "SOURCE : ", data.source_text},
        };
        const char letters[] = {'D', 'I', 'N', 'S'};
        for (int i = 0; i < 4; ++i) {
            char written[LINE_SIZE + 16];
            std::snprintf(written, sizeof written, "%s%s", fields[i].label, fields[i].text);
            char counted[48];
            std::snprintf(counted, sizeof counted, " with its label \"%s\"", fields[i].label);
            const BoxedText box = {fields[i].line, directive_name(static_cast<unsigned char>(letters[i])),
                                   fields[i].text, written, DATA_BAND_SIZE, geometry.card_width, "the data band",
                                   counted, &DATA_BAND_OWNER};
            check_width(findings, box);
        }
    }

    const bool two_lines = data.title_last == 1;
    const int title_count = two_lines ? 2 : 1;
    const double title_box_height = two_lines ? geometry.title_height / 2.0 - 1.0 : geometry.title_height;
    for (int slot = 0; slot < title_count; ++slot) {
        const BoxedText box = {sources.title_line[slot], slot == 0 ? "title line 1" : "title line 2",
                               data.title_lines[slot], data.title_lines[slot], title_size, geometry.card_width,
                               "the title band", "", &TITLE_SIZE_OWNER};
        check_width(findings, box);
        check_height(findings, box, title_box_height, two_lines ? "its half of the title band" : "the title band",
                     two_lines ? "the two title lines overprint" : "it runs over the band's rules");
    }

    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        const char letter = side == SIDE_A ? 'A' : 'B';
        int tallest = -1, taller_count = 0;
        double tallest_height = 0.0;
        char written[MAX_ENTRIES][LINE_SIZE + 4];
        for (int i = 0; i < data.sides[side].count; ++i) {
            const TrackEntry& entry = prepared->sides[side].entries[i];
            std::snprintf(written[i], sizeof written[i], "%s%s", entry.number, entry.text);
            char what[32];
            std::snprintf(what, sizeof what, "side %c track %d", letter, i + 1);
            const BoxedText box = {sources.entry_line[side][i], what, data.sides[side].entries[i].text, written[i],
                                   list_size, geometry.track_box_width, "its box",
                                   " with its number and spacing", &LIST_SIZE_OWNER};
            check_width(findings, box);
            if (sources.entry_line[side][i] == 0) continue;
            const double height = height_mm(measure_text(written[i], list_size));
            if (height <= geometry.row_pitch) continue;
            ++taller_count;
            if (height > tallest_height) {
                tallest_height = height;
                tallest = i;
            }
        }
        if (tallest < 0) continue;
        // One finding for the list, on its tallest track: the size that fits it fits them all.
        char advice[ADVICE_SIZE];
        size_advice(advice, LIST_SIZE_OWNER, largest_fitting_size(written[tallest], list_size, 0.0, 0.0, geometry.row_pitch));
        char others[96] = "";
        if (taller_count > 1) {
            std::snprintf(others, sizeof others, " (and %d more of the side's tracks are taller than the pitch)",
                          taller_count - 1);
        }
        const FontSize& size = FONT_SIZES[list_size];
        add_finding(findings, sources.entry_line[side][tallest],
                    "side %c track %d \"%s\" is %.2f mm tall at %s (%s pt), more than the row pitch of %.2f mm (%d "
                    "rows), so the rows overprint each other%s%s%s",
                    letter, tallest + 1, data.sides[side].entries[tallest].text, tallest_height, size.command,
                    size.points_text, geometry.row_pitch, geometry.row_count, others, advice[0] != '\0' ? "; " : "",
                    advice);
    }

    char seal_title[3 * LINE_SIZE + 8];
    std::snprintf(seal_title, sizeof seal_title, "A : %s%s%s", data.title_lines[0], data.title_separator,
                  data.title_lines[1]);
    const BoxedText box = {sources.title_line[0], "the seal title", seal_title, seal_title, seal_size,
                           seal.text_width, "the seal label", "", &SEAL_SIZE_OWNER};
    check_width(findings, box);
    check_seal_mark(findings, box, data.nr_text);
    check_height(findings, box, seal.text_height, "the seal label", "it runs over the label's edges");
}
