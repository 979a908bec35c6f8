// Prepares the label data for the card: the measures of the card for the case kind and the
// side counts, the measures of the seals, the size codes and the point sizes they select, and
// the final form of the track lines (number texts, thin-space prefix). Every measure that the
// card and the seals are drawn with, and that a check of the data file reasons about, is
// worked out here. Does no I/O; writing the card is up to the tex module.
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
    double track_box_width;     // the box of one track line, in either half of the list
    bool has_data_band;         // the card prints the date, bias, noise reduction and source
    char case_name[LINE_SIZE];  // Shift-JIS
};

// The card's measures for `case_kind` and the two side counts. A case kind outside the three
// known ones takes the normal case's dimensions and name.
CaseGeometry compute_case_geometry(std::int16_t case_kind, std::int16_t count_a, std::int16_t count_b);

// The two seal labels, side A above side B, each a frame with the title box and the N.R. mark's
// box inside it, both as wide as the text box.
struct SealGeometry {
    double width;               // of a label
    double height;
    double gap;                 // between the labels
    double upper_y;             // the bottom of the upper label (side A)
    double picture_height;      // both labels and the gap
    double text_x;              // the left edge of the text boxes
    double text_width;
    double text_height;
};

// The seals' measures from the settings' seal width and height.
SealGeometry compute_seal_geometry(const PrintSettings& settings);

// A size code's LaTeX command and its point size in the 10 pt jarticle class.
struct FontSize {
    const char* command;
    double points;
    const char* points_text;    // as people write it
};
constexpr int FONT_SIZE_COUNT = 10;
extern const FontSize FONT_SIZES[FONT_SIZE_COUNT];

// The sizes that the document sets itself, whatever the settings say: the picture's size at its
// start, the data band's, the N.R. mark's on the seals, and the version stamp's.
constexpr int PICTURE_SIZE = 4;     // \normalsize
constexpr int DATA_BAND_SIZE = 3;   // \small
constexpr int NR_MARK_SIZE = 1;     // \scriptsize
constexpr int STAMP_SIZE = 0;       // \tiny

// The size that `code` selects, or null for a code outside 0 to 9 (which selects none).
const FontSize* font_size_of(int code);

// Gives the counted entries of both sides their number texts and, unless numbering is 0, the
// thin-space prefix before a text that does not begin with a double-byte character.
void prepare_track_lines(LabelData& data);
