// The sheet's document: a LaTeX2e frame, one picture the size of the paper per page, and in it
// each piece as quarn draws it, placed (and turned) by a \put around it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sheet.h"

namespace {

// A piece's picture has the size quarn's document gives it, inside a \put that places it (and a
// \rotatebox that turns it a quarter counter-clockwise about its lower-left corner, after which
// it covers its height across and its width up from the \put's point).
const char PIECE_BEGIN[] = "\\put(%.2lf,%.2lf){\\begin{picture}(%.2lf,%.2lf)(0,%.2lf)";
const char TURNED_PIECE_BEGIN[] = "\\put(%.2lf,%.2lf){\\rotatebox{90}{\\begin{picture}(%.2lf,%.2lf)(0,%.2lf)";

struct Rect {
    double x, y, w, h;
};

// A tape's number: digits about 1 mm tall, from their foot. A font size, not \scalebox: its
// specials would be two more that the DVI check had to let through to dvipdfmx.
const char NUMBER_LEFT[] = "\\put(%.2lf,%.2lf){\\makebox(0,0)[lb]{{\\fontsize{4.25}{5}\\selectfont %s}}}";
const char NUMBER_RIGHT[] = "\\put(%.2lf,%.2lf){\\makebox(0,0)[rb]{{\\fontsize{4.25}{5}\\selectfont %s}}}";
constexpr double NUMBER_HEIGHT = 1.0;
constexpr double NUMBER_DIGIT_WIDTH = 0.8;
// From the piece's corner, clear of the corner's marks.
constexpr double NUMBER_INDENT = 1.0;

// A file name in a comment line: only printable ASCII, so that no byte of it can start a
// double-byte character that would take the line end with it.
void write_piece_comment(TexWriter& out, int number, const Tape& tape, const char* what) {
    std::string name = tape.name;
    for (char& c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) c = '?';
    }
    write_frame_line(out, "%% Tape %d: the %s of %s", number, what, name.c_str());
}

// quarn's seal picture starts with the size text that its card picture left behind; a seal
// size code out of range keeps it.
void take_size_text_after_card(TexWriter& out, const Tape& tape) {
    char scratch[1];
    TexWriter discard;
    open_tex_memory(discard, scratch, sizeof scratch);
    write_card_picture(discard, tape.data, tape.geometry);
    std::memcpy(out.size_text, discard.size_text, sizeof out.size_text);
}

// A mark `length` long from (x, y), across or up.
void write_mark(TexWriter& out, double x, double y, bool across, double length) {
    if (across) {
        write_frame_line(out, "\\put(%.2lf,%.2lf){\\line(1,0){%.2lf}}", x, y, length);
    } else {
        write_frame_line(out, "\\put(%.2lf,%.2lf){\\line(0,1){%.2lf}}", x, y, length);
    }
}

// How long a mark beside `side` may run in the piece's room; 0 for none.
double mark_length(const Piece& piece, PieceSide side) {
    const double length = std::min(MARK_LENGTH, piece.room[side] - MARK_OFFSET);
    return length >= MARK_MIN_LENGTH ? length : 0.0;
}

// A mark beyond the piece's `side`, on the line at `at` (a height for the left and right sides,
// a place across for the bottom and top).
void write_side_mark(TexWriter& out, const Piece& piece, const Rect& r, PieceSide side, double at) {
    const double length = mark_length(piece, side);
    if (length <= 0.0) return;
    switch (side) {
    case SIDE_LEFT:
        write_mark(out, r.x - MARK_OFFSET - length, at, true, length);
        break;
    case SIDE_RIGHT:
        write_mark(out, r.x + r.w + MARK_OFFSET, at, true, length);
        break;
    case SIDE_BOTTOM:
        write_mark(out, at, r.y - MARK_OFFSET - length, false, length);
        break;
    case SIDE_TOP:
        write_mark(out, at, r.y + r.h + MARK_OFFSET, false, length);
        break;
    case PIECE_SIDES:
        break;
    }
}

// Marks beyond each corner, continuing the rectangle's edges outwards, except into `inner`
// (PIECE_SIDES for none): the gap between a seal picture's two labels, whose edges the marks on
// the picture's outer sides already continue.
void write_crop_marks(TexWriter& out, const Piece& piece, const Rect& r, PieceSide inner) {
    for (const double y : {r.y, r.y + r.h}) {
        if (inner != SIDE_LEFT) write_side_mark(out, piece, r, SIDE_LEFT, y);
        if (inner != SIDE_RIGHT) write_side_mark(out, piece, r, SIDE_RIGHT, y);
    }
    for (const PieceSide side : {SIDE_BOTTOM, SIDE_TOP}) {
        if (side == inner) continue;
        write_side_mark(out, piece, r, side, r.x);
        write_side_mark(out, piece, r, side, r.x + r.w);
    }
}

// The rectangles that are cut out: a seal picture is two labels with a gap between them; each
// rectangle's side that faces that gap goes in `inner`.
int cut_rects(const Tape& tape, const Piece& piece, Rect rects[2], PieceSide inner[2]) {
    const Size covered = covered_size(piece);
    if (piece.kind != PIECE_SEALS) {
        rects[0] = {piece.x, piece.y, covered.width, covered.height};
        inner[0] = PIECE_SIDES;
        return 1;
    }
    const SealGeometry seal = compute_seal_geometry(tape.data.settings);
    if (piece.turned) {
        rects[0] = {piece.x, piece.y, seal.height, covered.height};
        rects[1] = {piece.x + seal.upper_y, piece.y, seal.height, covered.height};
        inner[0] = SIDE_RIGHT;
        inner[1] = SIDE_LEFT;
    } else {
        rects[0] = {piece.x, piece.y, covered.width, seal.height};
        rects[1] = {piece.x, piece.y + seal.upper_y, covered.width, seal.height};
        inner[0] = SIDE_TOP;
        inner[1] = SIDE_BOTTOM;
    }
    return 2;
}

// The places across the page of a turned card's fold marks; how many (at most 2).
int turned_fold_places(const Tape& tape, const Piece& piece, double places[2]) {
    if (piece.kind != PIECE_CARD || !piece.turned) return 0;
    double folds[2];
    const int count = card_folds(tape.geometry, folds);
    // Turned counter-clockwise, the card's foot lies on the right.
    for (int i = 0; i < count; ++i) places[i] = piece.x + covered_size(piece).width - folds[i];
    return count;
}

void write_marks(TexWriter& out, const Tape& tape, const Piece& piece, MarkKind marks) {
    if (marks == MARKS_NONE) return;
    Rect rects[2];
    PieceSide inner[2];
    const int count = cut_rects(tape, piece, rects, inner);
    for (int i = 0; i < count; ++i) write_crop_marks(out, piece, rects[i], inner[i]);
    if (marks != MARKS_FOLD || piece.kind != PIECE_CARD) return;
    const Rect& r = rects[0];
    if (piece.turned) {
        double places[2];
        const int fold_count = turned_fold_places(tape, piece, places);
        for (int i = 0; i < fold_count; ++i) {
            write_side_mark(out, piece, r, SIDE_BOTTOM, places[i]);
            write_side_mark(out, piece, r, SIDE_TOP, places[i]);
        }
    } else {
        double folds[2];
        const int fold_count = card_folds(tape.geometry, folds);
        for (int i = 0; i < fold_count; ++i) {
            write_side_mark(out, piece, r, SIDE_LEFT, r.y + folds[i]);
            write_side_mark(out, piece, r, SIDE_RIGHT, r.y + folds[i]);
        }
    }
}

// The tape's number: small digits in the room below the piece, else above it, at its left end
// (its right end where a fold mark would meet them); none where neither room takes them.
void write_number(TexWriter& out, const Tape& tape, const Piece& piece, MarkKind marks) {
    const bool below = piece.room[SIDE_BOTTOM] >= NUMBER_FOOT;
    if (!below && piece.room[SIDE_TOP] < NUMBER_FOOT) return;
    const Size covered = covered_size(piece);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", piece.tape + 1);
    const double width = NUMBER_DIGIT_WIDTH * static_cast<double>(std::strlen(digits));
    const double left = piece.x + NUMBER_INDENT;
    bool at_right = false;
    double places[2];
    const int fold_count = marks == MARKS_FOLD ? turned_fold_places(tape, piece, places) : 0;
    for (int i = 0; i < fold_count; ++i) {
        if (places[i] > left - NUMBER_INDENT && places[i] < left + width + NUMBER_INDENT) at_right = true;
    }
    const double foot = below ? piece.y - NUMBER_FOOT : piece.y + covered.height + NUMBER_FOOT - NUMBER_HEIGHT;
    if (at_right) {
        write_frame_line(out, NUMBER_RIGHT, piece.x + covered.width - NUMBER_INDENT, foot, digits);
    } else {
        write_frame_line(out, NUMBER_LEFT, left, foot, digits);
    }
}

void write_piece(TexWriter& out, const Tape& tape, const Piece& piece, const SheetStyle& style) {
    // The tape's number in the messages of a failed run (a TeX error's line finds this comment).
    static const char* const NAMES[] = {"card", "seals", "seal A", "seal B"};
    write_piece_comment(out, piece.tape + 1, tape, NAMES[piece.kind]);
    // Side A's label lies above side B's in quarn's seal picture: the picture of that label
    // alone starts at its foot.
    const double origin_y = piece.kind == PIECE_SEAL_A ? compute_seal_geometry(tape.data.settings).upper_y : 0.0;
    if (piece.turned) {
        write_frame_line(out, TURNED_PIECE_BEGIN, piece.x, piece.y, piece.size.width, piece.size.height, origin_y);
    } else {
        write_frame_line(out, PIECE_BEGIN, piece.x, piece.y, piece.size.width, piece.size.height, origin_y);
    }
    switch (piece.kind) {
    case PIECE_CARD:
        out.size_text[0] = '\0';
        write_styled_card_picture(out, tape.data, tape.geometry, PictureStyle{style.outlined, true});
        break;
    case PIECE_SEALS:
        take_size_text_after_card(out, tape);
        write_styled_seal_picture(out, tape.data, style.outlined);
        break;
    case PIECE_SEAL_A:
    case PIECE_SEAL_B:
        take_size_text_after_card(out, tape);
        write_seal_label(out, tape.data, piece.kind == PIECE_SEAL_A ? SIDE_A : SIDE_B, style.outlined);
        break;
    }
    write_frame_line(out, piece.turned ? "\\end{picture}}}" : "\\end{picture}}");
    write_marks(out, tape, piece, style.marks);
    if (style.numbered) write_number(out, tape, piece, style.marks);
}

}  // namespace

std::vector<PaperSize> sheet_paper_sizes(const SheetLayout& layout) {
    return {PaperSize{layout.paper.width, layout.paper.height}};
}

void write_sheet_document(TexWriter& out, const std::vector<Tape>& tapes, const SheetLayout& layout,
                          const SheetStyle& style) {
    const double width = layout.paper.width;
    const double height = layout.paper.height;
    write_frame_line(out, "%% Sheet of quarn-sheet");
    write_frame_line(out, "%% Ver.%s", VERSION_TEXT);
    write_frame_line(out, "%% Tapes: %d, pages: %d", static_cast<int>(tapes.size()), static_cast<int>(layout.pages.size()));
    write_frame_line(out, "\\documentclass{jarticle}");
    write_frame_line(out, "\\usepackage[dvipdfmx]{graphicx}");
    write_frame_line(out, "\\setlength{\\paperwidth}{%.2lfmm}", width);
    write_frame_line(out, "\\setlength{\\paperheight}{%.2lfmm}", height);
    write_frame_line(out, "\\AtBeginDvi{\\special{papersize=%.2lfmm,%.2lfmm}}", width, height);
    // The text area is the whole paper, so a page's picture starts at its top-left corner.
    write_frame_line(out, "\\setlength{\\hoffset}{-1in}");
    write_frame_line(out, "\\setlength{\\voffset}{-1in}");
    write_frame_line(out, "\\setlength{\\oddsidemargin}{0mm}");
    write_frame_line(out, "\\setlength{\\evensidemargin}{0mm}");
    write_frame_line(out, "\\setlength{\\topmargin}{0mm}");
    write_frame_line(out, "\\setlength{\\headheight}{0mm}");
    write_frame_line(out, "\\setlength{\\headsep}{0mm}");
    write_frame_line(out, "\\setlength{\\footskip}{0mm}");
    write_frame_line(out, "\\setlength{\\topskip}{0mm}");
    write_frame_line(out, "\\setlength{\\textwidth}{\\paperwidth}");
    write_frame_line(out, "\\setlength{\\textheight}{\\paperheight}");
    write_frame_line(out, "\\pagestyle{empty}");
    write_frame_line(out, "\\begin{document}");
    write_frame_line(out, "\\linethickness{0.05mm}");
    write_frame_line(out, "\\parindent=0mm");
    write_frame_line(out, "\\setlength{\\unitlength}{1mm}");
    for (std::size_t p = 0; p < layout.pages.size(); ++p) {
        if (p > 0) write_frame_line(out, "\\newpage");
        write_frame_line(out, "%% Page %d", static_cast<int>(p + 1));
        write_frame_line(out, "\\begin{picture}(%.2lf,%.2lf)(0,0)", width, height);
        for (const Piece& piece : layout.pages[p].pieces) {
            write_piece(out, tapes[static_cast<std::size_t>(piece.tape)], piece, style);
        }
        write_frame_line(out, "\\end{picture}");
    }
    write_frame_line(out, "\\end{document}");
}
