// Sheets: template files, placement on plain paper and in cells, folds, the pieces in the
// sheet's document, and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sheet/sheet.h"

namespace {

Tape make_tape(const char* name, std::int16_t case_kind, double seal_width, double seal_height) {
    Tape tape;
    tape.name = name;
    init_label_data(tape.data);
    std::snprintf(tape.data.title_lines[0], LINE_SIZE, "%s", name);
    tape.data.title_separator[0] = '\0';  // as a one-line title directive leaves it
    tape.data.settings.case_kind = case_kind;
    tape.data.settings.seal_width = seal_width;
    tape.data.settings.seal_height = seal_height;
    tape.geometry = compute_case_geometry(case_kind, 0, 0);
    return tape;
}

std::vector<Tape> copies_of(const Tape& tape, int count) { return std::vector<Tape>(static_cast<std::size_t>(count), tape); }

const Size A4{210.0, 297.0};
const Size LETTER{215.9, 279.4};

// ---- Templates ----

const char LETTER_2X20[] =
    "# shell labels\n"
    "paper letter\n"
    "\n"
    "seal\n"
    "origin 22.1 12.7   # first cell\n"
    "pitch 92.2 12.7\n"
    "cell 79.5 12.7\n"
    "columns 2\n"
    "rows 20\n";

TEST(Template, ReadsItsSettings) {
    SheetTemplate sheet;
    std::string error;
    ASSERT_TRUE(parse_template(LETTER_2X20, sizeof LETTER_2X20 - 1, "l.tpl", sheet, error)) << error;
    EXPECT_DOUBLE_EQ(sheet.paper.width, 215.9);
    EXPECT_DOUBLE_EQ(sheet.paper.height, 279.4);
    ASSERT_EQ(sheet.grids.size(), 1u);
    const CellGrid& grid = sheet.grids[0];
    EXPECT_FALSE(grid.for_cards);
    EXPECT_DOUBLE_EQ(grid.origin_x, 22.1);
    EXPECT_DOUBLE_EQ(grid.origin_y, 12.7);
    EXPECT_DOUBLE_EQ(grid.pitch_x, 92.2);
    EXPECT_DOUBLE_EQ(grid.pitch_y, 12.7);
    EXPECT_DOUBLE_EQ(grid.cell.width, 79.5);
    EXPECT_DOUBLE_EQ(grid.cell.height, 12.7);
    EXPECT_EQ(grid.columns, 2);
    EXPECT_EQ(grid.rows, 20);
}

TEST(Template, TwoGridsPitchByDefaultAndCrLf) {
    const char text[] =
        "paper 100 200\r\n"
        "card\r\n"
        "origin 0 0\r\ncell 100 100\r\ncolumns 1\r\nrows 1\r\n"
        "seal\r\n"
        "origin 10 110\r\ncell 80 12\r\ncolumns 1\r\nrows 3";  // no line end at the end
    SheetTemplate sheet;
    std::string error;
    ASSERT_TRUE(parse_template(text, sizeof text - 1, "t", sheet, error)) << error;
    ASSERT_EQ(sheet.grids.size(), 2u);
    EXPECT_TRUE(sheet.grids[0].for_cards);
    EXPECT_FALSE(sheet.grids[1].for_cards);
    EXPECT_DOUBLE_EQ(sheet.grids[1].pitch_y, 12.0);  // the cell's own height when not given
    EXPECT_EQ(sheet.grids[1].rows, 3);
}

TEST(Template, Errors) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string grid = "origin 0 0\ncell 10 10\ncolumns 1\nrows 1\n";
    const Case cases[] = {
        {"", "t:1: error: no paper: a template starts with \"paper a4\", \"paper letter\" or its size in mm"},
        {"paper a4\n", "t:2: error: no grid: add one that starts with \"card\" or \"seal\""},
        {"card\n", "t:1: error: the paper comes first: say \"paper a4\", \"paper letter\" or its size in mm"},
        {"paper a5\n", "t:1: error: the paper is a4, letter, or its width and height in mm"},
        {"paper 210 297 3\n", "t:1: error: too many words: a setting is a name and at most two values"},
        {"paper 210,5 297\n", "t:1: error: a measure is a number of mm such as 12.7"},
        {"paper 210 0\n", "t:1: error: the measures must be greater than 0"},
        {"paper 1" + std::string(300, '0') + " 2\n", "t:1: error: a measure is a number of mm such as 12.7"},
        {"paper a4\npaper a4\n", "t:2: error: the paper is given twice"},
        {"paper a4\norigin 0 0\n", "t:2: error: this setting belongs to a grid: start one with \"card\" or \"seal\""},
        {"paper a4\nlabel\n", "t:2: error: unknown setting; a template knows paper, card, seal, origin, pitch, cell, columns and rows"},
        {"paper a4\ncard\norigin 0 0\ncell 10 10\nrows 1\n", "t:2: error: this grid needs its origin, cell, columns and rows"},
        {"paper a4\ncard\norigin 0\n", "t:3: error: this setting takes two measures in mm, across and down"},
        {"paper a4\ncard\norigin -1 0\n", "t:3: error: the measures must not be negative"},
        {"paper a4\ncard\ncolumns 0\n", "t:3: error: columns and rows take a whole number from 1"},
        {"paper a4\ncard\nrows 2x\n", "t:3: error: columns and rows take a whole number from 1"},
        {"paper a4\ncard\nrows 1001\n", "t:3: error: more cells than any sheet holds"},
        {"paper a4\ncard\norigin 0 0\norigin 1 1\n", "t:4: error: this setting is given twice in one grid"},
        {"paper a4\ncard\norigin 0 0\ncell 10 10\npitch 9 10\ncolumns 2\nrows 1\n",
         "t:2: error: the cells of this grid overlap: the pitch must be at least the cell size"},
        {"paper a4\ncard\norigin 200.01 0\ncell 10 10\ncolumns 1\nrows 1\n",
         "t:2: error: this grid reaches past the edge of the paper"},
        {"paper a4\ncard\norigin 0 287\ncell 10 10\ncolumns 1\nrows 2\n",
         "t:2: error: this grid reaches past the edge of the paper"},
        {"paper a4\ncard 2\n", "t:2: error: \"card\" and \"seal\" start a grid and take no value"},
        // Two grids whose cells share area, by 0.01 mm: the later grid's cell is named, then the
        // earlier's (the first it meets: the new cell spans the first two across).
        {"paper a4\ncard\norigin 0 0\ncell 105 99\ncolumns 2\nrows 3\n"
         "card\norigin 104.99 0\ncell 10 10\ncolumns 1\nrows 1\n",
         "t:7: error: the card cell in row 1, column 1 of this grid overlaps the card cell in row 1, column 1 of the "
         "grid at line 2: pieces would be printed over each other; move this grid's origin or make its cells smaller"},
        // A seal grid inside a card cell (the second row's first card cell spans 99 to 198 down).
        {"paper a4\ncard\norigin 0 0\ncell 105 99\ncolumns 2\nrows 3\n"
         "seal\norigin 10 150\npitch 20 10\ncell 20 10\ncolumns 2\nrows 2\n",
         "t:7: error: the seal cell in row 1, column 1 of this grid overlaps the card cell in row 2, column 1 of the "
         "grid at line 2: pieces would be printed over each other; move this grid's origin or make its cells smaller"},
        // A grid of one column with a pitch of a hundred-millionth of a mm, which counts the other
        // grid's cell as ten thousand million of its own: still the one cell it overlaps.
        {"paper a4\nseal\norigin 0 0\ncell 10 10\npitch .00000001 1\ncolumns 1\nrows 1\n"
         "card\norigin 0 0\ncell 100 10\ncolumns 1\nrows 1\n",
         "t:8: error: the card cell in row 1, column 1 of this grid overlaps the seal cell in row 1, column 1 of the "
         "grid at line 2: pieces would be printed over each other; move this grid's origin or make its cells smaller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SheetTemplate sheet;
        std::string error;
        EXPECT_FALSE(parse_template(c.text.data(), c.text.size(), "t", sheet, error));
        EXPECT_EQ(error, c.error);
    }
    // A NUL byte inside a line, counted by the size given.
    const char with_nul[] = "paper a4\nca\0rd\n";
    SheetTemplate sheet;
    std::string error;
    EXPECT_FALSE(parse_template(with_nul, sizeof with_nul - 1, "t", sheet, error));
    EXPECT_EQ(error, "t:2: error: a template is text: this line holds a NUL byte");
    // Grids whose cells only touch are apart.
    const std::string touching = "paper a4\ncard\norigin 0 0\ncell 105 99\ncolumns 2\nrows 2\n"
                                 "seal\norigin 0 198\ncell 80 12\ncolumns 1\nrows 2\n";
    EXPECT_TRUE(parse_template(touching.data(), touching.size(), "t", sheet, error)) << error;
    // Exactly at the edge of the paper is inside it.
    const std::string edge = "paper a4\ncard\norigin 200 287\ncell 10 10\ncolumns 1\nrows 1\n";
    EXPECT_TRUE(parse_template(edge.data(), edge.size(), "t", sheet, error)) << error;
    // A cell a hundred-millionth of a mm wide, beside a grid that it only touches.
    const std::string thin = "paper a4\ncard\norigin 0 0\ncell .00000001 1\ncolumns 1\nrows 1\n"
                             "seal\norigin 0 1\ncell 100 10\ncolumns 1\nrows 1\n";
    EXPECT_TRUE(parse_template(thin.data(), thin.size(), "t", sheet, error)) << error;
    (void)grid;
}

TEST(Template, CellLimitOverManyGrids) {
    std::string text = "paper 2000 2000\n";
    // 3 grids of 400 cells, one below the other: the third passes the limit of 1000.
    for (int g = 0; g < 3; ++g) text += "seal\norigin 0 " + std::to_string(20 * g) + "\ncell 1 1\ncolumns 20\nrows 20\n";
    SheetTemplate sheet;
    std::string error;
    EXPECT_FALSE(parse_template(text.data(), text.size(), "t", sheet, error));
    EXPECT_EQ(error, "t:12: error: more cells than any sheet holds");
}

// ---- Plain paper ----

struct Rect {
    double x0, y0, x1, y1;
};

Rect covered(const Piece& piece) {
    const Size size = covered_size(piece);
    return {piece.x, piece.y, piece.x + size.width, piece.y + size.height};
}

// Every piece inside the margin, at least the gap from every other, each tape's card and seals
// on one page, the tapes in order and each once.
void check_layout(const std::vector<Tape>& tapes, const SheetLayout& layout, double margin) {
    const double slack = 1e-6;
    int next_tape = 0;
    for (const SheetPage& page : layout.pages) {
        ASSERT_FALSE(page.pieces.empty());
        for (std::size_t i = 0; i < page.pieces.size(); ++i) {
            const Piece& piece = page.pieces[i];
            const Rect r = covered(piece);
            EXPECT_GE(r.x0, margin - slack);
            EXPECT_GE(r.y0, margin - slack);
            EXPECT_LE(r.x1, layout.paper.width - margin + slack);
            EXPECT_LE(r.y1, layout.paper.height - margin + slack);
            for (std::size_t j = i + 1; j < page.pieces.size(); ++j) {
                const Rect o = covered(page.pieces[j]);
                const bool apart = r.x1 + PIECE_GAP <= o.x0 + slack || o.x1 + PIECE_GAP <= r.x0 + slack ||
                                   r.y1 + PIECE_GAP <= o.y0 + slack || o.y1 + PIECE_GAP <= r.y0 + slack;
                EXPECT_TRUE(apart) << "pieces " << i << " and " << j;
            }
            const Size upright = piece_size(tapes[static_cast<std::size_t>(piece.tape)], piece.kind);
            EXPECT_DOUBLE_EQ(piece.size.width, upright.width);
            EXPECT_DOUBLE_EQ(piece.size.height, upright.height);
        }
        ASSERT_EQ(page.pieces.size() % 2, 0u);
        for (std::size_t i = 0; i < page.pieces.size(); i += 2) {
            EXPECT_EQ(page.pieces[i].tape, next_tape);
            EXPECT_EQ(page.pieces[i].kind, PIECE_CARD);
            EXPECT_EQ(page.pieces[i + 1].tape, next_tape);
            EXPECT_EQ(page.pieces[i + 1].kind, PIECE_SEALS);
            ++next_tape;
        }
    }
    EXPECT_EQ(next_tape, static_cast<int>(tapes.size()));
}

TEST(PlainPaper, TapesPerPage) {
    // Normal case 102 x 95 and seals of 80 x (12 + 2 + 12): on A4 inside 5 mm (200 x 287), two
    // cards turned side by side (95 + 4 + 95 = 194) in two rows (102 + 4 + 102 = 208) leave
    // 75 mm for two rows of two seal pieces (26 + 4 + 26 = 56, 80 + 4 + 80 = 164); a fifth tape
    // would need more than the whole area (5 x (102 x 95 + 80 x 26) = 58850 > 200 x 287 = 57400).
    // On Letter (205.9 x 269.4) the same 208 + 4 + 56 = 268 still fits.
    struct Case {
        const char* shows;
        std::int16_t case_kind;
        double seal_width, seal_height;
        Size paper;
        double margin;
        int tapes;
        int pages;
    };
    const Case cases[] = {
        {"4 normal on one A4", CASE_NORMAL, 80, 12, A4, 5, 4, 1},
        {"a fifth goes to a second page", CASE_NORMAL, 80, 12, A4, 5, 5, 2},
        {"200 normal on 50 A4 pages", CASE_NORMAL, 80, 12, A4, 5, 200, 50},
        {"4 normal on one Letter", CASE_NORMAL, 80, 12, LETTER, 5, 4, 1},
        {"8 normal on two Letter", CASE_NORMAL, 80, 12, LETTER, 5, 8, 2},
        // 10 mm margins leave 190 mm across: two turned cards (194) no longer fit side by side.
        {"wide margins take room", CASE_NORMAL, 80, 12, A4, 10, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::vector<Tape> tapes = copies_of(make_tape("T", c.case_kind, c.seal_width, c.seal_height), c.tapes);
        SheetLayout layout;
        std::vector<PlacementError> errors;
        place_on_paper(tapes, c.paper, c.margin, 0.0, layout, errors);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(static_cast<int>(layout.pages.size()), c.pages);
        check_layout(tapes, layout, c.margin);
    }
}

TEST(PlainPaper, MoreSlimTapesWithSmallSeals) {
    // Slim cases without data band (102 x 75) with seals of 40 x 10: four cards turned in two
    // rows (208 high), the fifth upright below them (75 high, 287 - 212 = 75 left), the seal
    // pieces (40 x 22) in the 42 mm beside the turned cards.
    const std::vector<Tape> tapes = copies_of(make_tape("S", CASE_SLIM_NO_DATA, 40, 10), 10);
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_on_paper(tapes, A4, DEFAULT_MARGIN, 0.0, layout, errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_FALSE(layout.pages.empty());
    EXPECT_GE(layout.pages[0].pieces.size(), 10u);  // at least 5 tapes
    check_layout(tapes, layout, DEFAULT_MARGIN);
}

TEST(PlainPaper, UprightWhereTurningSavesNothing) {
    // One normal tape fits upright: nothing is turned.
    const std::vector<Tape> tapes = {make_tape("T", CASE_NORMAL, 80, 12)};
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_on_paper(tapes, A4, DEFAULT_MARGIN, 0.0, layout, errors);
    ASSERT_EQ(layout.pages.size(), 1u);
    for (const Piece& piece : layout.pages[0].pieces) EXPECT_FALSE(piece.turned);
    // The card at the top-left corner inside the margin: x 5, top 297 - 5 = 292, foot 292 - 95.
    EXPECT_DOUBLE_EQ(layout.pages[0].pieces[0].x, 5.0);
    EXPECT_DOUBLE_EQ(layout.pages[0].pieces[0].y, 197.0);
}

TEST(PlainPaper, MixedKindsAndSeals) {
    std::vector<Tape> tapes;
    const std::int16_t kinds[] = {CASE_NORMAL, CASE_SLIM_DATA, CASE_SLIM_NO_DATA, 7};
    for (int i = 0; i < 23; ++i) {
        tapes.push_back(make_tape("M", kinds[i % 4], 60.0 + (i % 5) * 5.0, 9.0 + (i % 3)));
    }
    for (const Size paper : {A4, LETTER}) {
        SheetLayout layout;
        std::vector<PlacementError> errors;
        place_on_paper(tapes, paper, DEFAULT_MARGIN, 0.0, layout, errors);
        EXPECT_TRUE(errors.empty());
        EXPECT_LE(layout.pages.size(), 6u);  // at least 4 tapes a page
        check_layout(tapes, layout, DEFAULT_MARGIN);
    }
}

TEST(PlainPaper, EachKindInTapeOrderAndRoomForMarks) {
    // Cards of three sizes and seals of two: on each page the cards, and the seals, read in tape
    // order from the top left (the higher top first, then the one further left).
    std::vector<Tape> tapes;
    const std::int16_t kinds[] = {CASE_SLIM_NO_DATA, CASE_NORMAL, CASE_SLIM_DATA, CASE_NORMAL, CASE_SLIM_NO_DATA};
    for (int i = 0; i < 10; ++i) tapes.push_back(make_tape("O", kinds[i % 5], 80, 10.0 + (i % 2) * 2.0));
    for (const Size paper : {A4, LETTER}) {
        SheetLayout layout;
        std::vector<PlacementError> errors;
        place_on_paper(tapes, paper, pieces_inset(DEFAULT_MARGIN, DEFAULT_PRINTABLE_MARGIN), DEFAULT_PRINTABLE_MARGIN,
                       layout, errors);
        ASSERT_TRUE(errors.empty());
        for (const SheetPage& page : layout.pages) {
            for (const PieceKind kind : {PIECE_CARD, PIECE_SEALS}) {
                const Piece* last = nullptr;
                for (const Piece& piece : page.pieces) {
                    if (piece.kind != kind) continue;
                    if (last != nullptr) {
                        const double top = covered(piece).y1;
                        const double last_top = covered(*last).y1;
                        EXPECT_TRUE(top < last_top - 1e-6 || (top < last_top + 1e-6 && piece.x > last->x))
                            << "tape " << piece.tape << " reads before tape " << last->tape;
                    }
                    last = &piece;
                }
            }
            // The room beside each piece: half the gap less the clearance, and, toward an edge,
            // what is left outside the printable margin (the pieces lie 4.2 + 1.5 mm in).
            for (const Piece& piece : page.pieces) {
                const Rect r = covered(piece);
                const double to_edge[PIECE_SIDES] = {r.x0, r.y0, paper.width - r.x1, paper.height - r.y1};
                for (int side = 0; side < PIECE_SIDES; ++side) {
                    EXPECT_DOUBLE_EQ(piece.room[side], std::min(1.75, to_edge[side] - 4.2));
                    EXPECT_GE(piece.room[side], 1.5 - 1e-9);
                }
            }
        }
        check_layout(tapes, layout, 5.7);
    }
}

TEST(PlainPaper, TapesThatFitNoPage) {
    std::vector<Tape> tapes = {make_tape("good", CASE_NORMAL, 80, 12), make_tape("wide", CASE_NORMAL, 300, 12),
                               make_tape("none", CASE_NORMAL, 0, 12), make_tape("nan", CASE_NORMAL, NAN, 12)};
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_on_paper(tapes, A4, DEFAULT_MARGIN, 0.0, layout, errors);
    EXPECT_TRUE(layout.pages.empty());
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].tape, 1);
    EXPECT_EQ(errors[0].reason, "its card and seals do not fit on one page of 210.00 x 297.00 mm inside the 5 mm margin");
    EXPECT_EQ(errors[1].tape, 2);
    EXPECT_EQ(errors[1].reason,
              "its seal of 0 x 12 mm cannot be cut out; give it a width and height in mm with w and h in the print "
              "settings");
    EXPECT_EQ(errors[2].tape, 3);
}

// ---- Templates ----

SheetTemplate read_template(const char* text) {
    SheetTemplate sheet;
    std::string error;
    EXPECT_TRUE(parse_template(text, std::strlen(text), "t", sheet, error)) << error;
    return sheet;
}

TEST(TemplateCells, CardsCentredInOrder) {
    const SheetTemplate sheet = read_template("paper a4\ncard\norigin 0 0\npitch 105 99\ncell 105 99\ncolumns 2\nrows 3\n");
    std::vector<Tape> tapes = copies_of(make_tape("N", CASE_NORMAL, 80, 12), 6);
    tapes.push_back(make_tape("S", CASE_SLIM_NO_DATA, 80, 12));
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_in_template(tapes, sheet, 0.0, layout, errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(layout.pages.size(), 2u);
    ASSERT_EQ(layout.pages[0].pieces.size(), 6u);
    // Cell 1 (top left): x 0..105, y 198..297; the card 102 x 95 centred: 1.5, 200.
    // Cell 2 (top right): x 105..210; cell 6 (bottom right): y 0..99, card at 2.
    struct Where {
        double x, y;
    };
    const Where where[] = {{1.5, 200.0}, {106.5, 200.0}, {1.5, 101.0}, {106.5, 101.0}, {1.5, 2.0}, {106.5, 2.0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Piece& piece = layout.pages[0].pieces[static_cast<std::size_t>(i)];
        EXPECT_EQ(piece.tape, i);
        EXPECT_EQ(piece.kind, PIECE_CARD);
        EXPECT_FALSE(piece.turned);
        EXPECT_NEAR(piece.x, where[i].x, 1e-9);
        EXPECT_NEAR(piece.y, where[i].y, 1e-9);
    }
    // The slim card (102 x 75) in the first cell of page 2: 198 + (99 - 75) / 2 = 210.
    ASSERT_EQ(layout.pages[1].pieces.size(), 1u);
    EXPECT_NEAR(layout.pages[1].pieces[0].x, 1.5, 1e-9);
    EXPECT_NEAR(layout.pages[1].pieces[0].y, 210.0, 1e-9);
}

TEST(TemplateCells, SealLabelsSideAThenB) {
    const SheetTemplate sheet = read_template(LETTER_2X20);
    const std::vector<Tape> tapes = copies_of(make_tape("L", CASE_NORMAL, 79, 12), 21);
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_in_template(tapes, sheet, 0.0, layout, errors);
    ASSERT_TRUE(errors.empty());
    // 42 labels in 40 cells: two pages, the last tape's two labels on the second.
    ASSERT_EQ(layout.pages.size(), 2u);
    ASSERT_EQ(layout.pages[0].pieces.size(), 40u);
    ASSERT_EQ(layout.pages[1].pieces.size(), 2u);
    // Row 1: y from 279.4 - 12.7 - 12.7 = 254.0, the 12 mm label 0.35 up; x 22.1 + 0.25 and
    // 22.1 + 92.2 + 0.25. Row 2 is 12.7 lower.
    const Piece& a = layout.pages[0].pieces[0];
    const Piece& b = layout.pages[0].pieces[1];
    const Piece& next = layout.pages[0].pieces[2];
    EXPECT_EQ(a.kind, PIECE_SEAL_A);
    EXPECT_EQ(b.kind, PIECE_SEAL_B);
    EXPECT_NEAR(a.x, 22.35, 1e-9);
    EXPECT_NEAR(a.y, 254.35, 1e-9);
    EXPECT_NEAR(b.x, 114.55, 1e-9);
    EXPECT_NEAR(b.y, 254.35, 1e-9);
    EXPECT_EQ(next.tape, 1);
    EXPECT_NEAR(next.x, 22.35, 1e-9);
    EXPECT_NEAR(next.y, 241.65, 1e-9);
    EXPECT_EQ(layout.pages[1].pieces[0].tape, 20);
}

TEST(TemplateCells, PieceLargerThanItsCell) {
    const SheetTemplate sheet = read_template(LETTER_2X20);
    const std::vector<Tape> tapes = {make_tape("fits", CASE_NORMAL, 79.5, 12.7), make_tape("wide", CASE_NORMAL, 80, 12),
                                     make_tape("tall", CASE_NORMAL, 70, 12.71)};
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_in_template(tapes, sheet, 0.0, layout, errors);
    EXPECT_TRUE(layout.pages.empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].tape, 1);
    EXPECT_EQ(errors[0].reason,
              "its seal label of 80.00 x 12.00 mm is larger than the template's cell of 79.50 x 12.70 mm; make it "
              "fit with w and h in the print settings");
    EXPECT_EQ(errors[1].tape, 2);
}

// ---- Folds ----

TEST(CardFolds, TheBandEdgesInsideTheCard) {
    struct Case {
        std::int16_t case_kind;
        int count;
        double folds[2];
    };
    // Normal: list 66, title 13, data band above (95); slim with data: 65, 10, data above (91);
    // slim without: 65 and the title's top is the card's top edge (75), a cut.
    const Case cases[] = {{CASE_NORMAL, 2, {66, 79}}, {CASE_SLIM_DATA, 2, {65, 75}}, {CASE_SLIM_NO_DATA, 1, {65, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.case_kind);
        double folds[2] = {0, 0};
        ASSERT_EQ(card_folds(compute_case_geometry(c.case_kind, 0, 0), folds), c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_DOUBLE_EQ(folds[i], c.folds[i]);
    }
}

// ---- The document ----

struct Memory {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
    TexWriter out;
    explicit Memory(std::size_t n) : bytes(new char[n]), size(n) { open_tex_memory(out, bytes.get(), size); }
    std::string text() const { return bytes.get(); }
};

// The lines from `begin` (a whole line) up to the line before `end`.
std::string between(const std::string& text, const std::string& begin, const std::string& end) {
    const std::size_t at = text.find(begin);
    if (at == std::string::npos) return "(no " + begin + ")";
    const std::size_t from = at + begin.size();
    const std::size_t to = text.find(end, from);
    return to == std::string::npos ? "(no end)" : text.substr(from, to - from);
}

TEST(SheetDocument, PiecesAreQuarnsOwnPictures) {
    Tape tape = make_tape("TAPE.DAT", CASE_NORMAL, 80, 12);
    tape.data.sides[SIDE_A].count = 2;
    std::snprintf(tape.data.sides[SIDE_A].entries[0].text, LINE_SIZE, "One");
    std::snprintf(tape.data.sides[SIDE_A].entries[1].text, LINE_SIZE, "Two");
    tape.data.settings.list_size = 3;
    tape.data.settings.title_size = 5;
    tape.data.settings.seal_size = 12;  // out of range: the seals keep the list's size, as in quarn
    prepare_track_lines(tape.data);
    tape.geometry = compute_case_geometry(CASE_NORMAL, 2, 0);

    // quarn's pictures, from quarn's writers.
    Memory card(64 * 1024), seals(64 * 1024);
    write_card_picture(card.out, tape.data, tape.geometry);
    std::memcpy(seals.out.size_text, card.out.size_text, sizeof seals.out.size_text);
    write_seal_picture(seals.out, tape.data);
    ASSERT_NE(seals.text().find("\t\\small\r\n"), std::string::npos);  // the list's size, carried over

    SheetLayout layout;
    layout.paper = A4;
    layout.pages.resize(1);
    layout.pages[0].pieces.push_back({0, PIECE_CARD, {102, 95}, false, 5, 197, {2, 2, 2, 2}, -1});
    layout.pages[0].pieces.push_back({0, PIECE_SEALS, {80, 26}, true, 111, 5, {2, 2, 2, 2}, -1});
    Memory sheet(256 * 1024);
    write_sheet_document(sheet.out, {tape}, layout, SheetStyle{MARKS_NONE, false, true});
    const std::string text = sheet.text();
    EXPECT_EQ(between(text, "% Tape 1: the card of TAPE.DAT\r\n\\put(5.00,197.00){\\begin{picture}(102.00,95.00)(0,0.00)\r\n",
                      "\\end{picture}}\r\n"),
              card.text());
    EXPECT_EQ(between(text,
                      "% Tape 1: the seals of TAPE.DAT\r\n"
                      "\\put(111.00,5.00){\\rotatebox{90}{\\begin{picture}(80.00,26.00)(0,0.00)\r\n",
                      "\\end{picture}}}\r\n"),
              seals.text());
    EXPECT_NE(text.find("\\AtBeginDvi{\\special{papersize=210.00mm,297.00mm}}\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 31), "\\end{picture}\r\n\\end{document}\r\n");
}

TEST(SheetDocument, OneSealLabelStartsAtItsFoot) {
    Tape tape = make_tape("X", CASE_NORMAL, 79, 12);
    tape.data.settings.seal_size = 2;
    std::snprintf(tape.data.nr_text, LINE_SIZE, "B");
    SheetLayout layout;
    layout.paper = LETTER;
    layout.pages.resize(1);
    layout.pages[0].pieces.push_back({0, PIECE_SEAL_A, {79, 12}, false, 22.35, 254.35, {2, 2, 2, 2}, -1});
    layout.pages[0].pieces.push_back({0, PIECE_SEAL_B, {79, 12}, false, 114.55, 254.35, {2, 2, 2, 2}, -1});
    Memory sheet(64 * 1024);
    write_sheet_document(sheet.out, {tape}, layout, SheetStyle{MARKS_NONE, false, true});
    const std::string text = sheet.text();
    // Side A: quarn draws it 12 + 2 mm up; its picture starts there.
    EXPECT_EQ(between(text, "\\put(22.35,254.35){\\begin{picture}(79.00,12.00)(0,14.00)\r\n", "\\end{picture}}\r\n"),
              "\t\\footnotesize\r\n"
              "\t\\put(0,14.00){\\framebox(79.00,12.00){}}\r\n"
              "\t\\put(1.00,14.00){\\makebox(77.00,12.00)[l]{A : X}}\r\n"
              "\t\\scriptsize\r\n"
              "\t\\put(1.00,14.00){\\makebox(77.00,12.00)[r]{\\underline{N.R. B}}}\r\n");
    EXPECT_EQ(between(text, "\\put(114.55,254.35){\\begin{picture}(79.00,12.00)(0,0.00)\r\n", "\\end{picture}}\r\n"),
              "\t\\footnotesize\r\n"
              "\t\\put(0,0){\\framebox(79.00,12.00){}}\r\n"
              "\t\\put(1.00,0.00){\\makebox(77.00,12.00)[l]{B : X}}\r\n"
              "\t\\scriptsize\r\n"
              "\t\\put(1.00,0.00){\\makebox(77.00,12.00)[r]{\\underline{N.R. B}}}\r\n");
}

TEST(SheetDocument, CropAndFoldMarks) {
    const Tape tape = make_tape("M", CASE_SLIM_NO_DATA, 80, 12);
    SheetLayout layout;
    layout.paper = A4;
    layout.pages.resize(1);
    // A turned slim card covers 75 across and 102 up from (10, 20).
    layout.pages[0].pieces.push_back({0, PIECE_CARD, {102, 75}, true, 10, 20, {2, 2, 2, 2}, -1});
    Memory sheet(64 * 1024);
    write_sheet_document(sheet.out, {tape}, layout, SheetStyle{MARKS_FOLD, false, true});
    const std::string marks = between(sheet.text(), "\\end{picture}}}\r\n", "\\end{picture}\r\n");
    EXPECT_EQ(marks,
              // corners: (10, 20), (85, 20), (10, 122), (85, 122); marks from 0.5 to 1.5 mm out
              "\\put(8.50,20.00){\\line(1,0){1.00}}\r\n"
              "\\put(85.50,20.00){\\line(1,0){1.00}}\r\n"
              "\\put(8.50,122.00){\\line(1,0){1.00}}\r\n"
              "\\put(85.50,122.00){\\line(1,0){1.00}}\r\n"
              "\\put(10.00,18.50){\\line(0,1){1.00}}\r\n"
              "\\put(85.00,18.50){\\line(0,1){1.00}}\r\n"
              "\\put(10.00,122.50){\\line(0,1){1.00}}\r\n"
              "\\put(85.00,122.50){\\line(0,1){1.00}}\r\n"
              // the fold 65 mm above the card's foot, which lies on the right once turned: x 85 - 65
              "\\put(20.00,18.50){\\line(0,1){1.00}}\r\n"
              "\\put(20.00,122.50){\\line(0,1){1.00}}\r\n");
}

TEST(SheetDocument, NumbersOutlineAndStamp) {
    // A slim card without data band: its title band's top is the card's edge, where quarn's own
    // document puts the stamp above it; on the sheet the stamp keeps inside.
    const Tape tape = make_tape("M", CASE_SLIM_NO_DATA, 80, 12);
    SheetLayout layout;
    layout.paper = A4;
    layout.pages.resize(1);
    // Room for a number below (1.75), none above (1.0): it goes below, at the left end.
    layout.pages[0].pieces.push_back({0, PIECE_CARD, {102, 75}, false, 10, 20, {1.75, 1.75, 1.75, 1.0}, -1});
    Memory sheet(64 * 1024);
    write_sheet_document(sheet.out, {tape}, layout, SheetStyle{MARKS_NONE, true, false});
    const std::string text = sheet.text();
    const std::string card = between(text, "(0,0.00)\r\n", "\\end{picture}}\r\n");
    EXPECT_EQ(card.find("framebox"), std::string::npos);
    EXPECT_NE(card.find("\t\\put(0,65.00){\\line(1,0){102.00}}\r\n"), std::string::npos);  // the rules stay
    // 65 + 10 + 0.5 would reach 77 on a 75 mm card: the stamp goes 0.5 mm under the edge.
    EXPECT_NE(card.find("\t\\put(96.00,73.00){\\makebox(6.00,1.50)[]{"), std::string::npos);
    EXPECT_EQ(between(text, "\\end{picture}}\r\n", "\\end{picture}\r\n"),
              "\\put(11.00,18.55){\\makebox(0,0)[lb]{{\\fontsize{4.25}{5}\\selectfont 1}}}\r\n");
    // Without room on either side there is no number.
    layout.pages[0].pieces[0].room[SIDE_BOTTOM] = 1.4;
    Memory bare(64 * 1024);
    write_sheet_document(bare.out, {tape}, layout, SheetStyle{MARKS_NONE, true, true});
    EXPECT_EQ(between(bare.text(), "\\end{picture}}\r\n", "\\end{picture}\r\n"), "");
}

TEST(SheetDocument, MarksKeepToTheRoom) {
    // An upright seal picture (80 x 26: labels of 12 with 2 between) in a cell that leaves
    // 1.2 mm on the left, 0.7 below and 2 elsewhere: the marks run 0.7 mm on the left, none
    // below (0.2 would be too short), and none into the gap between the two labels.
    const Tape tape = make_tape("S", CASE_NORMAL, 80, 12);
    SheetLayout layout;
    layout.paper = A4;
    layout.pages.resize(1);
    layout.pages[0].pieces.push_back({0, PIECE_SEALS, {80, 26}, false, 10, 20, {1.2, 0.7, 2, 2}, -1});
    Memory sheet(64 * 1024);
    write_sheet_document(sheet.out, {tape}, layout, SheetStyle{MARKS_CROP, false, true});
    EXPECT_EQ(between(sheet.text(), "\\end{picture}}\r\n", "\\end{picture}\r\n"),
              // side B's label, 20 to 32 up
              "\\put(8.80,20.00){\\line(1,0){0.70}}\r\n"
              "\\put(90.50,20.00){\\line(1,0){1.00}}\r\n"
              "\\put(8.80,32.00){\\line(1,0){0.70}}\r\n"
              "\\put(90.50,32.00){\\line(1,0){1.00}}\r\n"
              // side A's label, 34 to 46 up
              "\\put(8.80,34.00){\\line(1,0){0.70}}\r\n"
              "\\put(90.50,34.00){\\line(1,0){1.00}}\r\n"
              "\\put(8.80,46.00){\\line(1,0){0.70}}\r\n"
              "\\put(90.50,46.00){\\line(1,0){1.00}}\r\n"
              "\\put(10.00,46.50){\\line(0,1){1.00}}\r\n"
              "\\put(90.00,46.50){\\line(0,1){1.00}}\r\n");
}

// ---- The command line ----

TEST(SheetOptions, Parses) {
    SheetOptions options;
    std::string error;
    ASSERT_TRUE(parse_sheet_options({"-o", "out.pdf", "--paper=letter", "--margin", "3.5", "--marks", "fold",
                                     "--copies", "3", "--tex", "a.dat", "--", "-b.dat"},
                                    options, error))
        << error;
    EXPECT_EQ(options.output, "out.pdf");
    EXPECT_EQ(options.paper, "letter");
    EXPECT_DOUBLE_EQ(options.margin, 3.5);
    EXPECT_EQ(options.marks, "fold");
    EXPECT_EQ(options.copies, 3);
    EXPECT_TRUE(options.tex_only);
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.dat", "-b.dat"}));
}

TEST(SheetOptions, Refuses) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{}, "no data file given"},
        {{"--paper", "a5", "a.dat"}, "--paper is a4 or letter, not a5"},
        {{"--margin", "51", "a.dat"}, "--margin takes a number of mm from 0 to 50, not 51"},
        {{"--margin", "5mm", "a.dat"}, "--margin takes a number of mm from 0 to 50, not 5mm"},
        {{"--margin", std::string(300, '1'), "a.dat"},
         "--margin takes a number of mm from 0 to 50, not " + std::string(300, '1')},
        {{"--copies", "0", "a.dat"}, "--copies takes a whole number from 1 to 100, not 0"},
        {{"--copies", "101", "a.dat"}, "--copies takes a whole number from 1 to 100, not 101"},
        {{"--marks", "dots", "a.dat"}, "--marks is crop, fold or none, not dots"},
        {{"-x", "a.dat"}, "unknown option -x"},
        {{"a.dat", "-o"}, "-o needs a value"},
        {{"--template", "a4-6up", "--paper", "a4", "a.dat"},
         "--paper and --margin do not go with --template: the template gives the paper and its cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SheetOptions options;
        std::string error;
        EXPECT_FALSE(parse_sheet_options(c.arguments, options, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
