// Prepares the label data for the card: the measures of the card for the case kind and the
// side counts, and the final form of the track lines (number texts, thin-space prefix). Does
// no I/O; writing the card is up to the tex module.
#pragma once

#include <cstdint>

#include "../datafile/datafile.h"

constexpr std::int16_t CASE_NORMAL = 0;
constexpr std::int16_t CASE_SLIM_DATA = 1;
constexpr std::int16_t CASE_SLIM_NO_DATA = 2;

constexpr int MIN_ROWS = 10;

struct CaseGeometry {
    double card_width;
    double card_height;
    double list_height;
    double title_height;
    double data_height;
    std::int16_t row_count;
    double row_pitch;
    double data_row_height;
    char case_name[LINE_SIZE];  // Shift-JIS
};

// The card's measures for `case_kind` and the two side counts. A case kind outside the three
// known ones takes the normal case's dimensions and name.
CaseGeometry compute_case_geometry(std::int16_t case_kind, std::int16_t count_a, std::int16_t count_b);

// Gives the counted entries of both sides their number texts and, unless numbering is 0, the
// thin-space prefix before a text that does not begin with a double-byte character.
void prepare_track_lines(LabelData& data);
