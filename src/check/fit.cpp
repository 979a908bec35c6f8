// The fit checks on the final label data.
#include "fit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../layout/layout.h"
#include "../tex/tex.h"
#include "metrics.h"
#include "texts.h"

namespace {

constexpr std::size_t ADVICE_SIZE = 160;
constexpr int NO_SIZE = -1;

double height_mm(const TextExtent& extent) {
    return (extent.height + extent.depth) * MM_PER_POINT;
}

// What sets a text's size: the settings line that a user changes to make it fit.
struct SizeOwner {
    const char* name;   // as the advice names it, with its key
    bool adjustable;    // false for a size that the document fixes
    char key;           // the settings line's key
};

const SizeOwner TITLE_SIZE_OWNER = {"the title size ('t')", true, 't'};
const SizeOwner LIST_SIZE_OWNER = {"the list size ('s')", true, 's'};
const SizeOwner SEAL_SIZE_OWNER = {"the seal size ('a')", true, 'a'};
const SizeOwner DATA_BAND_OWNER = {"", false, 0};
// The N.R. mark's size is the document's own: only the seal's height gives it more room.
const SizeOwner NR_MARK_OWNER = {"the seal height ('h')", false, 'h'};

// Rounded up to the tenth, so that cutting that much is enough.
double mm_to_cut(double excess) {
    return std::ceil(excess * 10.0 - 1e-9) / 10.0;
}

// ", or set the list size ('s') to 2 (\footnotesize) or less", or nothing when no code helps;
// returns the same advice as the fix of the finding.
FindingFix size_advice(char* out, const SizeOwner& owner, int fitting) {
    out[0] = '\0';
    if (!owner.adjustable || fitting == NO_SIZE) return FindingFix();
    std::snprintf(out, ADVICE_SIZE, "set %s to %d (%s)%s", owner.name, fitting, FONT_SIZES[fitting].command,
                  fitting > 0 ? " or less" : "");
    FindingFix fix;
    fix.kind = FIX_SETTING;
    fix.key = owner.key;
    fix.value = fitting;
    return fix;
}

// One text in one box, and where it came from.
struct CheckedText {
    long line;
    const char* what;       // names the text in the message
    const char* quoted;     // the user's text
    const char* written;    // the text as the document has it
    int size;
    double box_width;
    const char* box_name;
    const char* counted;    // what the width counts besides the user's text, or ""
    const SizeOwner* owner;
    // The rest of the box's limits, which a size that a fix names must meet as well, so that
    // mending one finding brings no other on the same box: the width of the text set beside it
    // (the seal's N.R. mark) and the box's height (0 for none).
    double beside;
    double box_height;
};

// The largest size below the text's at which it fits its box every way.
int fitting_size(const CheckedText& box) {
    return largest_fitting_size(box.written, box.size, box.box_width, box.beside, box.box_height);
}

// The lines whose text has had its note that a formula is left out of the fit checks: the seal
// title repeats the title lines, and is not noted again.
using NotedLines = std::vector<long>;

void note_unknown(FindingList& findings, NotedLines& noted, const CheckedText& box) {
    if (box.line == 0 || !measure_text(box.written, box.size).unknown) return;
    for (const long line : noted) {
        if (line == box.line) return;
    }
    noted.push_back(box.line);
    add_finding(findings, box.line,
                "%s \"%s\" holds a formula whose size cannot be worked out here (only $<$, $>$, $|$, "
                "$\\backslash$, $\\{$ and $\\}$ are measured), so the fit checks leave the formula out; typeset it with quarn-pdf "
                "to see whether it fits",
                box.what, box.quoted);
}

void check_width(FindingList& findings, NotedLines& noted, const CheckedText& box) {
    note_unknown(findings, noted, box);
    if (box.line == 0 || !(box.box_width > 0.0)) return;
    const double width = estimate_width_mm(box.written, box.size);
    if (width <= box.box_width) return;
    char advice[ADVICE_SIZE];
    const FindingFix fix = size_advice(advice, *box.owner, fitting_size(box));
    const FontSize& size = FONT_SIZES[box.size];
    const int index = add_finding(findings, box.line, "%s \"%s\" is too wide for %s: %.2f mm at %s (%s pt)%s, the box is %.2f mm; shorten it by %.1f mm%s%s%s",
                box.what, box.quoted, box.box_name, width, size.command, size.points_text, box.counted, box.box_width,
                mm_to_cut(width - box.box_width), advice[0] != '\0' ? ", or " : "", advice,
                box.owner->adjustable ? "" : " (the data band is always set at \\small)");
    set_finding_fix(findings, index, fix);
}

// The seal title is set flush left and the N.R. mark flush right in one box.
void check_seal_mark(FindingList& findings, const CheckedText& title, const BoxedText& mark) {
    if (title.line == 0 || !(title.box_width > 0.0)) return;
    const double mark_width = estimate_width_mm(mark.text, mark.size);
    const double title_width = estimate_width_mm(title.written, title.size);
    // A title too wide on its own has its finding already.
    if (title_width > title.box_width || title_width + mark_width <= title.box_width) return;
    char advice[ADVICE_SIZE];
    const FindingFix fix = size_advice(advice, *title.owner, fitting_size(title));
    const FontSize& size = FONT_SIZES[title.size];
    const int index = add_finding(findings, title.line,
                "the seal title \"%s\" and the N.R. mark \"%s%s\" overprint each other on the seal label: %.2f mm "
                "at %s (%s pt) and %.2f mm at %s (%s pt) in a box of %.2f mm; shorten them by %.1f mm together%s%s",
                title.quoted, mark.caption, mark.value, title_width, size.command, size.points_text, mark_width,
                FONT_SIZES[mark.size].command, FONT_SIZES[mark.size].points_text, title.box_width,
                mm_to_cut(title_width + mark_width - title.box_width), advice[0] != '\0' ? ", or " : "", advice);
    set_finding_fix(findings, index, fix);
}

// A title line, the seal title or the N.R. mark taller than its box runs into what lies above or
// below it.
void check_height(FindingList& findings, const CheckedText& box, const char* room, const char* effect) {
    if (box.line == 0) return;
    const double box_height = box.box_height;
    const double height = height_mm(measure_text(box.written, box.size));
    if (height <= box_height) return;
    char advice[ADVICE_SIZE];
    FindingFix fix;
    const FontSize& size = FONT_SIZES[box.size];
    if (box.owner->adjustable) {
        // A box of no height holds no size (and a height of 0 would mean no limit to the search).
        fix = size_advice(advice, *box.owner, box_height > 0.0 ? fitting_size(box) : NO_SIZE);
    } else {
        std::snprintf(advice, sizeof advice, "it is always set at %s: set %s to %.1f mm or more", size.command,
                      box.owner->name, mm_to_cut(height));
    }
    const int index =
        add_finding(findings, box.line, "%s \"%s\" is %.2f mm tall at %s (%s pt), more than the %.2f mm of %s, so %s%s%s",
                    box.what, box.quoted, height, size.command, size.points_text, box_height, room, effect,
                    advice[0] != '\0' ? "; " : "", advice);
    set_finding_fix(findings, index, fix);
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
    // The texts as the document writes them: the track lines with their numbers and the
    // thin-space prefix, the data band's captions, the seal title's side; each with its box and
    // the size in force there, from the list the document is drawn from.
    const std::unique_ptr<LabelData> prepared(new LabelData(data));
    prepare_track_lines(*prepared);
    const CaseGeometry geometry =
        compute_case_geometry(data.settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    const std::unique_ptr<BoxList> boxes(new BoxList);
    list_boxed_texts(*prepared, geometry, *boxes);

    const long data_lines[4] = {sources.date_line, sources.bias_line, sources.nr_line, sources.source_line};
    const char letters[4] = {'D', 'I', 'N', 'S'};
    const bool two_lines = data.title_last == 1;
    // The tallest track of each side that is taller than the row pitch, and how many are.
    int tallest[2] = {-1, -1}, taller_count[2] = {0, 0};
    double tallest_height[2] = {0.0, 0.0};
    const BoxedText* tallest_box[2] = {nullptr, nullptr};
    const BoxedText* seal_title = nullptr;
    NotedLines noted;
    for (int b = 0; b < boxes->count; ++b) {
        const BoxedText& box = boxes->boxes[b];
        switch (box.kind) {
        case BOX_DATA_FIELD: {
            char counted[48];
            std::snprintf(counted, sizeof counted, " with its label \"%s\"", box.caption);
            const CheckedText text = {data_lines[box.index], directive_name(static_cast<unsigned char>(letters[box.index])),
                                      box.value, box.text, box.size, box.width, "the data band", counted,
                                      &DATA_BAND_OWNER, 0.0, 0.0};
            check_width(findings, noted, text);
            break;
        }
        case BOX_TITLE_LINE: {
            const CheckedText text = {sources.title_line[box.index], box.index == 0 ? "title line 1" : "title line 2",
                                      data.title_lines[box.index], box.text, box.size, box.width, "the title band", "",
                                      &TITLE_SIZE_OWNER, 0.0, box.height};
            check_width(findings, noted, text);
            check_height(findings, text, two_lines ? "its half of the title band" : "the title band",
                         two_lines ? "the two title lines overprint" : "it runs over the band's rules");
            break;
        }
        case BOX_TRACK: {
            const int side = box.side, i = box.index;
            char what[32];
            std::snprintf(what, sizeof what, "side %c track %d", side == SIDE_A ? 'A' : 'B', i + 1);
            const long line = sources.entry_line[side][i];
            const CheckedText text = {line, what, data.sides[side].entries[i].text, box.text, box.size, box.width,
                                      "its box", " with its number and spacing", &LIST_SIZE_OWNER, 0.0, box.height};
            check_width(findings, noted, text);
            if (line == 0) break;
            const double height = height_mm(measure_text(box.text, box.size));
            if (height <= box.height) break;
            ++taller_count[side];
            if (height > tallest_height[side]) {
                tallest_height[side] = height;
                tallest[side] = i;
                tallest_box[side] = &box;
            }
            break;
        }
        case BOX_SEAL_TITLE:
            // Both labels carry the same title in the same box: side A's stands for them.
            if (box.side == SIDE_A) seal_title = &box;
            break;
        case BOX_SEAL_MARK:
            if (box.side == SIDE_A && seal_title != nullptr) {
                const long line = sources.title_line[0] != 0 ? sources.title_line[0] : sources.seal_line;
                const CheckedText text = {line, "the seal title", seal_title->text, seal_title->text,
                                          seal_title->size, seal_title->width, "the seal label", "", &SEAL_SIZE_OWNER,
                                          estimate_width_mm(box.text, box.size), seal_title->height};
                check_width(findings, noted, text);
                check_seal_mark(findings, text, box);
                check_height(findings, text, "the seal label", "it runs over the label's edges");
                const std::string quoted = std::string(box.caption) + box.value;
                const CheckedText mark = {sources.nr_line != 0 ? sources.nr_line : sources.seal_line, "the N.R. mark",
                                          quoted.c_str(), box.text, box.size, box.width, "the seal label", "",
                                          &NR_MARK_OWNER, 0.0, box.height};
                check_height(findings, mark, "the seal label", "it runs over the label's edges");
            }
            break;
        case BOX_SIDE_LETTER:
        case BOX_STAMP:
            break;  // the document's own texts, made to fit
        }
    }

    // One finding for a list, on its tallest track: the size that fits it fits them all.
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        if (tallest[side] < 0) continue;
        const BoxedText& box = *tallest_box[side];
        char advice[ADVICE_SIZE];
        const FindingFix fix =
            size_advice(advice, LIST_SIZE_OWNER, largest_fitting_size(box.text, box.size, box.width, 0.0, box.height));
        char others[96] = "";
        if (taller_count[side] > 1) {
            std::snprintf(others, sizeof others, " (and %d more of the side's tracks are taller than the pitch)",
                          taller_count[side] - 1);
        }
        const FontSize& size = FONT_SIZES[box.size];
        const int index = add_finding(findings, sources.entry_line[side][tallest[side]],
                    "side %c track %d \"%s\" is %.2f mm tall at %s (%s pt), more than the row pitch of %.2f mm (%d "
                    "rows), so the rows overprint each other%s%s%s",
                    side == SIDE_A ? 'A' : 'B', tallest[side] + 1, data.sides[side].entries[tallest[side]].text,
                    tallest_height[side], size.command, size.points_text, box.height, geometry.row_count, others,
                    advice[0] != '\0' ? "; " : "", advice);
        set_finding_fix(findings, index, fix);
    }
}
