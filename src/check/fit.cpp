// The width estimate and the fit checks.
#include "fit.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "../layout/layout.h"
#include "texts.h"

namespace {

constexpr double MM_PER_POINT = 0.3515;

bool is_size_code(int code) {
    return font_size_of(code) != nullptr;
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

}  // namespace

double estimate_width_mm(const char* written, int size_code) {
    return estimate_ems(written) * FONT_SIZES[size_code].points * MM_PER_POINT;
}

void report_too_wide(FindingList& findings, long line, const char* what, const char* text, const char* written,
                     int size_code, double box_width, const char* box_name, const char* extra) {
    if (line == 0 || !(box_width > 0.0)) return;
    const double width = estimate_width_mm(written, size_code);
    if (width <= box_width) return;
    const FontSize& size = FONT_SIZES[size_code];
    add_finding(findings, line,
                "%s \"%s\" is likely too wide for %s: about %.1f mm at %s (%s pt) against %.1f mm (an estimate: "
                "full-width characters 1 em, others half an em%s)",
                what, text, box_name, width, size.command, size.points_text, box_width, extra);
}

void check_fit(FindingList& findings, const LabelData& data, const TextSources& sources) {
    // The track lines as written: their numbers and the thin-space prefix count.
    const std::unique_ptr<LabelData> prepared(new LabelData(data));
    prepare_track_lines(*prepared);
    const PrintSettings& settings = data.settings;
    const CaseGeometry geometry =
        compute_case_geometry(settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    // A size line with no valid code leaves the size that LaTeX has in force there: the data
    // band's \small on a card that has one, else the picture's normal size.
    const int in_force = geometry.has_data_band ? DATA_BAND_SIZE : PICTURE_SIZE;
    const int title_size = is_size_code(settings.title_size) ? settings.title_size : in_force;
    const int list_size = is_size_code(settings.list_size) ? settings.list_size : title_size;
    const int seal_size = is_size_code(settings.seal_size)   ? settings.seal_size
                          : is_size_code(settings.list_size)  ? settings.list_size
                          : is_size_code(settings.title_size) ? settings.title_size
                                                              : PICTURE_SIZE;

    const int title_count = data.title_last == 1 ? 2 : 1;
    for (int slot = 0; slot < title_count; ++slot) {
        report_too_wide(findings, sources.title_line[slot], slot == 0 ? "title line 1" : "title line 2",
                        data.title_lines[slot], data.title_lines[slot], title_size, geometry.card_width,
                        "the title band", "");
    }
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        for (int i = 0; i < data.sides[side].count; ++i) {
            const TrackEntry& entry = prepared->sides[side].entries[i];
            char written[LINE_SIZE + 4];
            std::snprintf(written, sizeof written, "%s%s", entry.number, entry.text);
            char what[32];
            std::snprintf(what, sizeof what, "side %c track %d", side == SIDE_A ? 'A' : 'B', i + 1);
            report_too_wide(findings, sources.entry_line[side][i], what, data.sides[side].entries[i].text, written,
                            list_size, geometry.track_box_width, "its box", ", track number and spacing included");
        }
    }
    char seal_title[3 * LINE_SIZE + 8];
    std::snprintf(seal_title, sizeof seal_title, "A : %s%s%s", data.title_lines[0], data.title_separator,
                  data.title_lines[1]);
    const SealGeometry seal = compute_seal_geometry(settings);
    report_too_wide(findings, sources.title_line[0], "the seal title", seal_title, seal_title, seal_size,
                    seal.text_width, "the seal label", "");
}

