// The sheet's document: a LaTeX2e frame, one picture the size of the paper per page, and in it
// each piece as quarn draws it, placed (and turned) by a \put around it.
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

void write_mark(TexWriter& out, double x, double y, bool across) {
    if (across) {
        write_frame_line(out, "\\put(%.2lf,%.2lf){\\line(1,0){%.2lf}}", x, y, MARK_LENGTH);
    } else {
        write_frame_line(out, "\\put(%.2lf,%.2lf){\\line(0,1){%.2lf}}", x, y, MARK_LENGTH);
    }
}

// Marks beyond each corner, continuing the piece's edges outwards.
void write_crop_marks(TexWriter& out, const Rect& r) {
    const double near = MARK_OFFSET;
    const double far = MARK_OFFSET + MARK_LENGTH;
    write_mark(out, r.x - far, r.y, true);
    write_mark(out, r.x + r.w + near, r.y, true);
    write_mark(out, r.x - far, r.y + r.h, true);
    write_mark(out, r.x + r.w + near, r.y + r.h, true);
    write_mark(out, r.x, r.y - far, false);
    write_mark(out, r.x + r.w, r.y - far, false);
    write_mark(out, r.x, r.y + r.h + near, false);
    write_mark(out, r.x + r.w, r.y + r.h + near, false);
}

// The rectangles that are cut out: a seal picture is two labels with a gap between them.
int cut_rects(const Tape& tape, const Piece& piece, Rect rects[2]) {
    const Size covered = covered_size(piece);
    if (piece.kind != PIECE_SEALS) {
        rects[0] = {piece.x, piece.y, covered.width, covered.height};
        return 1;
    }
    const SealGeometry seal = compute_seal_geometry(tape.data.settings);
    if (piece.turned) {
        rects[0] = {piece.x, piece.y, seal.height, covered.height};
        rects[1] = {piece.x + seal.upper_y, piece.y, seal.height, covered.height};
    } else {
        rects[0] = {piece.x, piece.y, covered.width, seal.height};
        rects[1] = {piece.x, piece.y + seal.upper_y, covered.width, seal.height};
    }
    return 2;
}

void write_marks(TexWriter& out, const Tape& tape, const Piece& piece, MarkKind marks) {
    if (marks == MARKS_NONE) return;
    Rect rects[2];
    const int count = cut_rects(tape, piece, rects);
    for (int i = 0; i < count; ++i) write_crop_marks(out, rects[i]);
    if (marks != MARKS_FOLD || piece.kind != PIECE_CARD) return;
    double folds[2];
    const int fold_count = card_folds(tape.geometry, folds);
    const Rect& r = rects[0];
    const double near = MARK_OFFSET;
    const double far = MARK_OFFSET + MARK_LENGTH;
    for (int i = 0; i < fold_count; ++i) {
        if (piece.turned) {
            // Turned counter-clockwise, the card's foot lies on the right.
            const double x = r.x + r.w - folds[i];
            write_mark(out, x, r.y - far, false);
            write_mark(out, x, r.y + r.h + near, false);
        } else {
            const double y = r.y + folds[i];
            write_mark(out, r.x - far, y, true);
            write_mark(out, r.x + r.w + near, y, true);
        }
    }
}

void write_piece(TexWriter& out, const Tape& tape, const Piece& piece, MarkKind marks) {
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
        write_card_picture(out, tape.data, tape.geometry);
        break;
    case PIECE_SEALS:
        take_size_text_after_card(out, tape);
        write_seal_picture(out, tape.data);
        break;
    case PIECE_SEAL_A:
    case PIECE_SEAL_B:
        take_size_text_after_card(out, tape);
        write_seal_label(out, tape.data, piece.kind == PIECE_SEAL_A ? SIDE_A : SIDE_B);
        break;
    }
    write_frame_line(out, piece.turned ? "\\end{picture}}}" : "\\end{picture}}");
    write_marks(out, tape, piece, marks);
}

}  // namespace

void write_sheet_document(TexWriter& out, const std::vector<Tape>& tapes, const SheetLayout& layout,
                          MarkKind marks) {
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
            write_piece(out, tapes[static_cast<std::size_t>(piece.tape)], piece, marks);
        }
        write_frame_line(out, "\\end{picture}");
    }
    write_frame_line(out, "\\end{document}");
}
