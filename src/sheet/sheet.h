// quarn-sheet: lays cassette labels out on sheets and writes the sheet's LaTeX document. Owns the
// pieces a tape is cut into (its card, its seals), their placement (as many as fit inside the
// margin of plain paper, turned by 90 degrees where that saves paper, or one to a cell of a
// template), the template files, the cutting and folding marks, the frame of the document
// around the pieces, and the program itself: its command line, the messages, the output written
// whole or not at all, and the exit status. Each piece is drawn by the tex module exactly as
// quarn's document draws it, only placed; the data files are read through the label module, and
// the typesetting (the TeX tools, copying the PDF out) and quarn-check run through textools.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "../datafile/datafile.h"
#include "../layout/layout.h"
#include "../tex/tex.h"
#include "../textools/dvi.h"

// Room left between two pieces on plain paper, for the cut between them; each piece's marks
// and number stay in the half of it next to the piece.
constexpr double PIECE_GAP = 4.0;
constexpr double DEFAULT_MARGIN = 5.0;
// Most printers print no nearer the edge than this: HP and Brother lasers leave 1/6 inch, most
// inkjets 3 mm. A wider default would push four tapes of the normal case off a Letter page.
constexpr double DEFAULT_PRINTABLE_MARGIN = 4.2;
// A mark starts this far out from the piece's edge and runs this long at most.
constexpr double MARK_OFFSET = 0.5;
constexpr double MARK_LENGTH = 1.0;
// The shortest mark worth drawing, where the room beside a piece cuts marks short.
constexpr double MARK_MIN_LENGTH = 0.4;
// How near a piece's ink may come to the middle of the gap, or to its cell's edge, so that it
// never touches what a neighbour draws on the other side.
constexpr double INK_CLEARANCE = 0.25;
// The tape's number beside a piece: its digits' foot this far out from the piece's edge (they
// are about 1 mm tall), so that it reaches no farther than the marks.
constexpr double NUMBER_FOOT = 1.45;
constexpr double INK_REACH = MARK_OFFSET + MARK_LENGTH;

// The pieces of one tape. SEALS is both labels in one picture, as quarn draws them; a template
// cell takes one label, SEAL_A or SEAL_B.
enum PieceKind { PIECE_CARD, PIECE_SEALS, PIECE_SEAL_A, PIECE_SEAL_B };

enum MarkKind { MARKS_NONE, MARKS_CROP, MARKS_FOLD };

// The sides of a piece as it lies on the page.
enum PieceSide { SIDE_LEFT, SIDE_BOTTOM, SIDE_RIGHT, SIDE_TOP, PIECE_SIDES };

// One data file, read and prepared as quarn prepares it.
struct Tape {
    std::string name;       // the data file's name as given
    bool converted = false; // a UTF-8 text, read as converted to Shift-JIS
    LabelData data;
    CaseGeometry geometry;
};

struct Size {
    double width;
    double height;
};

// A piece on its page: the lower-left corner of the area it covers, in mm from the paper's left
// and bottom edges. A turned piece is drawn turned a quarter counter-clockwise, so it covers its
// height across and its width up.
struct Piece {
    int tape;               // index into the tapes
    PieceKind kind;
    Size size;              // as drawn upright
    bool turned;
    double x;
    double y;
    // How far beyond each side the piece's marks and number may reach: to the middle of the gap
    // or its cell's edge (less the clearance), and never into the printable margin.
    double room[PIECE_SIDES];
    int cell;               // on a template, the index of its cell among those of its kind; else -1
};

// The area a piece covers on its page.
Size covered_size(const Piece& piece);

struct SheetPage {
    std::vector<Piece> pieces;
};

struct SheetLayout {
    Size paper;
    std::vector<SheetPage> pages;
};

// A grid of equal cells on a template sheet, for cards or for seal labels. Measures in mm from
// the sheet's top-left corner, as label makers give them.
struct CellGrid {
    bool for_cards;         // false: seal labels
    int line;               // the template's line that starts it
    double origin_x;        // the first cell's top-left corner
    double origin_y;
    double pitch_x;         // from one cell's corner to the next one's, across and down
    double pitch_y;
    Size cell;
    int columns;
    int rows;
};

struct SheetTemplate {
    std::string name;       // as messages name it
    Size paper;
    std::vector<CellGrid> grids;
};

// Template files stay small: a longer one is no template.
constexpr std::size_t TEMPLATE_MAX_SIZE = 64 * 1024;
constexpr int TEMPLATE_MAX_CELLS = 1000;

// Reads a template from `size` bytes of text; `name` names it in messages. True when it is
// whole; otherwise false with `error` holding "NAME:LINE: error: what, and the fix".
bool parse_template(const char* text, std::size_t size, const char* name, SheetTemplate& sheet,
                    std::string& error);

// The piece kinds that a tape is cut into on plain paper.
Size piece_size(const Tape& tape, PieceKind kind);

// One tape that cannot be placed, with why, in words that follow "FILE: error: ".
struct PlacementError {
    int tape;
    std::string reason;
};

// How far from the paper's edge the pieces lie on plain paper: at least `margin`, and so far in
// that their marks and numbers keep out of the printable margin.
double pieces_inset(double margin, double printable_margin);

// Places every tape's card and seals on pages of `paper`, keeping `inset` free at the edges and
// PIECE_GAP between pieces, each tape's pieces on one page, as many tapes a page as fit; the
// cards of a page, and its seals, lie in tape order (top to bottom, left to right where their
// tops are level). A piece is turned only where a page holds more tapes so. Each piece's room
// ends `printable_margin` from the edge. Tapes that fit no page are listed in `errors` (then
// `layout` holds no pages).
void place_on_paper(const std::vector<Tape>& tapes, Size paper, double inset, double printable_margin,
                    SheetLayout& layout, std::vector<PlacementError>& errors);

// Puts the tapes' cards in the template's card cells and their seal labels (side A, then side B)
// in its seal cells, in order, each centred in its cell, on as many pages as that takes; each
// piece's room ends at its cell's edge and `printable_margin` from the paper's edge. A piece
// larger than its cell is listed in `errors` (then `layout` holds no pages).
void place_in_template(const std::vector<Tape>& tapes, const SheetTemplate& sheet, double printable_margin,
                       SheetLayout& layout, std::vector<PlacementError>& errors);

// A cell whose piece's outline lies in the printable margin, where a printer would clip it.
struct ClippedCell {
    int grid;               // index into the template's grids
    int row;                // from 1
    int column;             // from 1
    int number;             // the cell's number among those of its kind, from 1
    int tape;               // the first tape whose piece there is clipped
    double distance;        // from the outline to the nearest paper edge, mm
};

// The cells of `layout` (placed in `sheet`) whose pieces' outlines lie nearer the paper's edge
// than `printable_margin`, each once, in cell order of cards, then of seals.
std::vector<ClippedCell> clipped_cells(const SheetTemplate& sheet, const SheetLayout& layout,
                                       double printable_margin);

// The heights above a card's foot where it is folded: the edges of the title band and of the
// data band that lie inside the card. Returns how many (at most 2) it put in `folds`.
int card_folds(const CaseGeometry& geometry, double folds[2]);

// What the sheet draws besides the pieces, and how.
struct SheetStyle {
    MarkKind marks;
    bool numbered;          // each piece's tape number in its gap
    bool outlined;          // the pieces' outlines (none for pre-cut stock)
};

// Writes the whole sheet document: the frame, one picture a page, each piece drawn by the tex
// module and placed, and its marks and number, each within the piece's room.
void write_sheet_document(TexWriter& out, const std::vector<Tape>& tapes, const SheetLayout& layout,
                          const SheetStyle& style);
// The paper sizes that document tells dvipdfmx (its own papersize special, and graphicx's of the
// same paper in pt): the layout's paper, the one size its DVI file may name.
std::vector<PaperSize> sheet_paper_sizes(const SheetLayout& layout);

// ---- The program ----

// What the command line asks for.
struct SheetOptions {
    std::string output;             // empty: quarn-sheet.pdf, or quarn-sheet.tex with --tex
    std::string paper = "a4";
    bool paper_given = false;
    double margin = DEFAULT_MARGIN;
    bool margin_given = false;
    double printable_margin = DEFAULT_PRINTABLE_MARGIN;
    bool numbered = true;
    bool outlined = true;
    std::string template_name;      // empty: plain paper
    std::string marks;              // empty: crop on plain paper, none on a template
    int copies = 1;
    unsigned tex_time_limit = 0;    // seconds each TeX tool may run; 0: the TeX tools' default
    bool tex_only = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

// Reads the command line (without the program's name). False, with `error` set to one
// sentence, when it cannot be followed.
bool parse_sheet_options(const std::vector<std::string>& arguments, SheetOptions& options, std::string& error);

// The program: returns the shell's exit status (1 a data file refused or a sheet pLaTeX stopped
// on, nothing written; 2 the command line or a template is wrong, a TeX tool is missing, or the
// output is not written or is an input; 128 + the signal when asked to stop while typesetting).
int run_sheet(int argc, char** argv);
