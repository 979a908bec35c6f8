// Writes the LaTeX document: the frame (header comments, preamble, the begin and end lines of
// the two pictures), the card picture, the seal picture, and the one size text that the size
// lines of both pictures share. Owns the boxed texts: each text the pictures set in a box, as
// written (with the fixed words around the user's text), the size in force there and the box,
// listed once so that the pictures are drawn from the list and a check measures the same list.
// Reads LabelData and CaseGeometry and changes neither. Every
// line ends in CR LF; opening and closing the output file are up to the driver.
#pragma once

#include <cstddef>
#include <cstdio>

#include "../datafile/datafile.h"
#include "../layout/layout.h"

constexpr std::size_t SIZE_TEXT_SIZE = 16;

// Where the document goes: an open file, or a block of memory (for tests and the fuzzer).
struct TexWriter {
    std::FILE* file;            // null when writing to memory
    char* memory;
    std::size_t memory_size;
    std::size_t memory_used;
    bool memory_full;           // output did not fit: it and all that follows were dropped
    char size_text[SIZE_TEXT_SIZE];
};

// Sets `out` up to write to the open file `file` (opened in binary mode).
void open_tex_file(TexWriter& out, std::FILE* file);
// Sets `out` up to write into `size` bytes at `memory`; the text is kept NUL-terminated.
void open_tex_memory(TexWriter& out, char* memory, std::size_t size);

// A frame line from its format text, then CR LF.
void write_frame_line(TexWriter& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A picture line: a tab, the line from its format text, then CR LF.
void write_picture_line(TexWriter& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A picture line whose text is written as it stands, never as a format: a tab, text, CR LF.
void write_picture_text(TexWriter& out, const char* text);
// A frame line written as it stands, then CR LF.
void write_frame_text(TexWriter& out, const char* text);

// Sets the size text from a size code 0 to 9; any other code leaves it as it is.
void font_size_command(TexWriter& out, int code);
// Writes the size line: a tab, the size text, CR LF.
void write_size_line(TexWriter& out);

// How a picture placed on a sheet may differ from quarn's own: without its outline (pre-cut
// stock has its own edge), and with the version stamp kept inside the card, which quarn's
// document puts just above the title band even where that band's top is the card's edge.
struct PictureStyle {
    bool outlined;
    bool stamp_inside;
};

// What a boxed text is.
enum BoxKind {
    BOX_DATA_FIELD,     // a line of the data band: DATE, BIAS, DOLBY, SOURCE (index 0 to 3)
    BOX_TITLE_LINE,     // a title line of the card (index 0 or 1)
    BOX_SIDE_LETTER,    // the letter over a side's list
    BOX_TRACK,          // a track line (index from 0)
    BOX_STAMP,          // the version stamp
    BOX_SEAL_TITLE,     // the title on a seal label
    BOX_SEAL_MARK,      // the N.R. mark on a seal label, in the title's box
};

constexpr int MAX_BOXES = 4 + 2 + 2 + 2 * MAX_ENTRIES + 1 + 4;
constexpr int BOX_TEXT_SIZE = 2 * LINE_SIZE + 24;

// One text in its box, as the document writes it.
struct BoxedText {
    BoxKind kind;
    int side;                   // SIDE_A or SIDE_B for a side's letter, a track and a seal's texts
    int index;                  // of the data field, title line or track
    const char* caption;        // the fixed words before the user's text in `text` ("DATE : "), or ""
    const char* value;          // the user's text that `text` holds (as prepared, for a track)
    char text[BOX_TEXT_SIZE];   // the box's text as written in the document
    int size;                   // the size code in force where it is set, 0 to 9
    double x, y, width, height; // the box in the picture, in mm
    char align[2];              // "l", "r", or empty (centred)
};

struct BoxList {
    BoxedText boxes[MAX_BOXES];
    int count;
};

// Lists the card picture's boxed texts into `list` (emptied first), in the order the picture
// draws them, for `data` prepared for the card and drawn in `style`.
void list_card_boxes(const LabelData& data, const CaseGeometry& geometry, const PictureStyle& style,
                     BoxList& list);
// Appends the boxed texts of the seal label of `side` to `list`: its title, then its N.R. mark.
void list_seal_boxes(const LabelData& data, int side, BoxList& list);
// Every boxed text of quarn's document, card then seals (side A's label, then side B's).
void list_boxed_texts(const LabelData& data, const CaseGeometry& geometry, BoxList& list);

// Header comments, preamble and the card picture's begin line; empties the size text.
void write_document_head(TexWriter& out, const char* argument, const LabelData& data, const CaseGeometry& geometry);
// The card picture's content: outline, rules, data band, title, both side lists, stamp.
void write_card_picture(TexWriter& out, const LabelData& data, const CaseGeometry& geometry);
// The card picture's content as write_card_picture writes it, drawn in `style`.
void write_styled_card_picture(TexWriter& out, const LabelData& data, const CaseGeometry& geometry,
                               const PictureStyle& style);
// The card picture's end, the gap and line break, and the seal picture's begin line.
void write_between_pictures(TexWriter& out, const PrintSettings& settings);
// The seal picture's content: both labels, side A above side B.
void write_seal_picture(TexWriter& out, const LabelData& data);
// The seal picture's content, with or without the labels' outlines.
void write_styled_seal_picture(TexWriter& out, const LabelData& data, bool outlined);
// One label of the seal picture, drawn where write_seal_picture draws it (side A's foot is the
// seal height plus 2 mm up), so that a picture whose origin lies at that foot holds just it;
// its outline only when `outlined`.
void write_seal_label(TexWriter& out, const LabelData& data, int side, bool outlined);
// The seal picture's end line and the document's end line.
void write_document_end(TexWriter& out);
