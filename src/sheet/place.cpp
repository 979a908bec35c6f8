// Placing the pieces: packed on plain paper, or one to a cell of a template.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sheet.h"

namespace {

// Measures are hundredths of a millimetre in the document; anything finer is no difference.
constexpr double EPSILON = 1e-6;

// A seal larger than this is a slip in the data file, not a label.
constexpr double MAX_SEAL_SIDE = 2000.0;

// Rectangles of the packing, measured from the top-left corner of the area inside the margin,
// each grown by the gap on its right and lower side so that pieces placed edge to edge keep the
// gap between them.
struct Box {
    double x, y, w, h;
};

enum Rule { TOP_LEFT, SHORT_SIDE, AREA };
enum Turning { UPRIGHT, TURNED, EITHER };

struct Strategy {
    Rule rule;
    Turning cards;
    Turning seals;
};

// Tried in this order; the first that holds the most tapes wins, so a piece is turned only
// where turning saves paper.
const Strategy STRATEGIES[] = {
    {TOP_LEFT, UPRIGHT, UPRIGHT}, {SHORT_SIDE, UPRIGHT, UPRIGHT}, {AREA, UPRIGHT, UPRIGHT},
    {TOP_LEFT, UPRIGHT, EITHER},  {SHORT_SIDE, UPRIGHT, EITHER},  {AREA, UPRIGHT, EITHER},
    {TOP_LEFT, TURNED, UPRIGHT},  {SHORT_SIDE, TURNED, UPRIGHT},  {AREA, TURNED, UPRIGHT},
    {TOP_LEFT, TURNED, EITHER},   {SHORT_SIDE, TURNED, EITHER},   {AREA, TURNED, EITHER},
    {TOP_LEFT, EITHER, EITHER},   {SHORT_SIDE, EITHER, EITHER},   {AREA, EITHER, EITHER},
};

// The free space of one page as the maximal free rectangles (they overlap).
struct FreeSpace {
    std::vector<Box> boxes;
};

bool overlaps(const Box& a, const Box& b) {
    return a.x < b.x + b.w - EPSILON && b.x < a.x + a.w - EPSILON && a.y < b.y + b.h - EPSILON &&
           b.y < a.y + a.h - EPSILON;
}

bool contains(const Box& outer, const Box& inner) {
    return inner.x >= outer.x - EPSILON && inner.y >= outer.y - EPSILON &&
           inner.x + inner.w <= outer.x + outer.w + EPSILON && inner.y + inner.h <= outer.y + outer.h + EPSILON;
}

void take_box(FreeSpace& space, const Box& used) {
    std::vector<Box> next;
    for (const Box& free : space.boxes) {
        if (!overlaps(free, used)) {
            next.push_back(free);
            continue;
        }
        if (used.x > free.x + EPSILON) next.push_back({free.x, free.y, used.x - free.x, free.h});
        if (used.x + used.w < free.x + free.w - EPSILON) {
            next.push_back({used.x + used.w, free.y, free.x + free.w - (used.x + used.w), free.h});
        }
        if (used.y > free.y + EPSILON) next.push_back({free.x, free.y, free.w, used.y - free.y});
        if (used.y + used.h < free.y + free.h - EPSILON) {
            next.push_back({free.x, used.y + used.h, free.w, free.y + free.h - (used.y + used.h)});
        }
    }
    space.boxes.clear();
    for (std::size_t i = 0; i < next.size(); ++i) {
        bool inside_another = false;
        for (std::size_t j = 0; j < next.size() && !inside_another; ++j) {
            // Of two equal boxes the first stays.
            inside_another = j != i && contains(next[j], next[i]) && !(contains(next[i], next[j]) && i < j);
        }
        if (!inside_another) space.boxes.push_back(next[i]);
    }
}

// Lower is better: the first score, then the second.
struct Score {
    double first, second;
};

bool is_better(const Score& a, const Score& b) {
    if (a.first < b.first - EPSILON) return true;
    if (a.first > b.first + EPSILON) return false;
    return a.second < b.second - EPSILON;
}

Score score_in(Rule rule, const Box& free, double w, double h) {
    const double left_w = free.w - w;
    const double left_h = free.h - h;
    switch (rule) {
    case TOP_LEFT:
        return {free.y, free.x};
    case SHORT_SIDE:
        return {std::min(left_w, left_h), std::max(left_w, left_h)};
    case AREA:
        return {free.w * free.h - w * h, std::min(left_w, left_h)};
    }
    return {0.0, 0.0};
}

// Finds the best place for a piece of `w` by `h` (gap included); false when none is free.
bool find_place(const FreeSpace& space, Rule rule, Turning turning, double w, double h, Box& place,
                bool& turned) {
    bool found = false;
    Score best{0.0, 0.0};
    for (const Box& free : space.boxes) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0 && turning == TURNED) || (turn == 1 && turning == UPRIGHT)) continue;
            const double pw = turn == 0 ? w : h;
            const double ph = turn == 0 ? h : w;
            if (pw > free.w + EPSILON || ph > free.h + EPSILON) continue;
            const Score score = score_in(rule, free, pw, ph);
            if (!found || is_better(score, best)) {
                found = true;
                best = score;
                place = {free.x, free.y, pw, ph};
                turned = turn == 1;
            }
        }
    }
    return found;
}

bool is_card(PieceKind kind) { return kind == PIECE_CARD; }

// Packs `pieces` (sizes set) into one page with `strategy`; false when one does not fit.
bool pack_page(std::vector<Piece>& pieces, Size area, const Strategy& strategy, double top) {
    // The cards first, then the seals, each kind in tape order: the cards are the larger, and
    // each piece then takes the free place its rule finds first, so that the pieces of a kind
    // come in the order given.
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return is_card(pieces[a].kind) && !is_card(pieces[b].kind);
    });
    FreeSpace space;
    space.boxes.push_back({0.0, 0.0, area.width + PIECE_GAP, area.height + PIECE_GAP});
    for (const std::size_t i : order) {
        Piece& piece = pieces[i];
        Box place{};
        bool turned = false;
        const Turning turning = is_card(piece.kind) ? strategy.cards : strategy.seals;
        if (!find_place(space, strategy.rule, turning, piece.size.width + PIECE_GAP, piece.size.height + PIECE_GAP,
                        place, turned)) {
            return false;
        }
        take_box(space, place);
        piece.turned = turned;
        piece.x = place.x;
        // From the top-left of the area to the lower-left corner on the paper.
        piece.y = top - place.y - (place.h - PIECE_GAP);
    }
    return true;
}

// True when `a` comes before `b` in reading order: the higher top first, then the one on the left.
bool reads_before(const Piece& a, const Piece& b) {
    const double top_a = a.y + covered_size(a).height;
    const double top_b = b.y + covered_size(b).height;
    if (top_a > top_b + EPSILON) return true;
    if (top_a < top_b - EPSILON) return false;
    return a.x < b.x - EPSILON;
}

bool same_size(const Piece& a, const Piece& b) {
    const Size sa = covered_size(a);
    const Size sb = covered_size(b);
    return a.kind == b.kind && a.turned == b.turned && std::fabs(sa.width - sb.width) < EPSILON &&
           std::fabs(sa.height - sb.height) < EPSILON;
}

// Where pieces of one kind and size took places out of reading order, they swap places: any
// place fits any of them, so the page holds the same and reads in tape order.
void put_in_reading_order(std::vector<Piece>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::vector<std::size_t> group;
        bool seen = false;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            if (!same_size(pieces[i], pieces[j])) continue;
            if (j < i) seen = true;
            group.push_back(j);
        }
        if (seen) continue;
        std::vector<Piece> places;
        for (const std::size_t j : group) places.push_back(pieces[j]);
        std::stable_sort(places.begin(), places.end(), reads_before);
        // `group` holds the pieces in tape order, as they were added.
        for (std::size_t k = 0; k < group.size(); ++k) {
            pieces[group[k]].x = places[k].x;
            pieces[group[k]].y = places[k].y;
        }
    }
}

// The room of a piece whose sides lie `to_neighbour` from what belongs to a neighbour (the middle
// of the gap, or the cell's edge), less the clearance, and `to_paper` from the paper's edges:
// never into the printable margin.
void set_room(Piece& piece, const double to_neighbour[PIECE_SIDES], const double to_paper[PIECE_SIDES],
              double printable_margin) {
    for (int side = 0; side < PIECE_SIDES; ++side) {
        piece.room[side] = std::min(to_neighbour[side] - INK_CLEARANCE, to_paper[side] - printable_margin);
    }
}

void distances_to_paper(const Piece& piece, Size paper, double to_paper[PIECE_SIDES]) {
    const Size covered = covered_size(piece);
    to_paper[SIDE_LEFT] = piece.x;
    to_paper[SIDE_BOTTOM] = piece.y;
    to_paper[SIDE_RIGHT] = paper.width - (piece.x + covered.width);
    to_paper[SIDE_TOP] = paper.height - (piece.y + covered.height);
}

void add_pieces(const std::vector<Tape>& tapes, int tape, std::vector<Piece>& pieces) {
    for (const PieceKind kind : {PIECE_CARD, PIECE_SEALS}) {
        Piece piece{};
        piece.tape = tape;
        piece.kind = kind;
        piece.size = piece_size(tapes[static_cast<std::size_t>(tape)], kind);
        piece.cell = -1;
        pieces.push_back(piece);
    }
}

// Packs the tapes from `first` on, as many as fit; returns how many went on the page.
int fill_page(const std::vector<Tape>& tapes, int first, Size paper, Size area, double inset,
              double printable_margin, SheetPage& page) {
    const double top = paper.height - inset;
    int placed = 0;
    for (int count = 1; first + count <= static_cast<int>(tapes.size()); ++count) {
        std::vector<Piece> pieces;
        for (int t = first; t < first + count; ++t) add_pieces(tapes, t, pieces);
        bool packed = false;
        for (const Strategy& strategy : STRATEGIES) {
            if (pack_page(pieces, area, strategy, top)) {
                packed = true;
                break;
            }
        }
        if (!packed) break;
        for (Piece& piece : pieces) piece.x += inset;
        put_in_reading_order(pieces);
        const double half_gap[PIECE_SIDES] = {PIECE_GAP / 2.0, PIECE_GAP / 2.0, PIECE_GAP / 2.0, PIECE_GAP / 2.0};
        for (Piece& piece : pieces) {
            double to_paper[PIECE_SIDES];
            distances_to_paper(piece, paper, to_paper);
            set_room(piece, half_gap, to_paper, printable_margin);
        }
        // Pieces are written tape by tape, the card first, whatever order packed them.
        page.pieces = pieces;
        placed = count;
    }
    return placed;
}

std::string format_size(const char* what, Size size) {
    char text[160];
    std::snprintf(text, sizeof text, "%s of %.2f x %.2f mm", what, size.width, size.height);
    return text;
}

const char* piece_name(PieceKind kind) {
    switch (kind) {
    case PIECE_CARD:
        return "its card";
    case PIECE_SEALS:
        return "its seals";
    case PIECE_SEAL_A:
    case PIECE_SEAL_B:
        return "its seal label";
    }
    return "";
}

bool has_seal_size(const Tape& tape) {
    const double w = tape.data.settings.seal_width;
    const double h = tape.data.settings.seal_height;
    return w > 0.0 && h > 0.0 && w <= MAX_SEAL_SIDE && h <= MAX_SEAL_SIDE;
}

void add_seal_size_error(const std::vector<Tape>& tapes, int t, std::vector<PlacementError>& errors) {
    const PrintSettings& settings = tapes[static_cast<std::size_t>(t)].data.settings;
    char text[200];
    std::snprintf(text, sizeof text,
                  "its seal of %g x %g mm cannot be cut out; give it a width and height in mm with w and h "
                  "in the print settings",
                  settings.seal_width, settings.seal_height);
    errors.push_back({t, text});
}

}  // namespace

Size covered_size(const Piece& piece) {
    return piece.turned ? Size{piece.size.height, piece.size.width} : piece.size;
}

Size piece_size(const Tape& tape, PieceKind kind) {
    const SealGeometry seal = compute_seal_geometry(tape.data.settings);
    switch (kind) {
    case PIECE_CARD:
        return {tape.geometry.card_width, tape.geometry.card_height};
    case PIECE_SEALS:
        return {seal.width, seal.picture_height};
    case PIECE_SEAL_A:
    case PIECE_SEAL_B:
        return {seal.width, seal.height};
    }
    return {0.0, 0.0};
}

double pieces_inset(double margin, double printable_margin) {
    return std::max(margin, printable_margin + INK_REACH);
}

void place_on_paper(const std::vector<Tape>& tapes, Size paper, double inset, double printable_margin,
                    SheetLayout& layout, std::vector<PlacementError>& errors) {
    layout = SheetLayout{};
    layout.paper = paper;
    const double margin = inset;
    const Size area{paper.width - 2.0 * margin, paper.height - 2.0 * margin};
    const double top = paper.height - margin;
    const std::size_t errors_before = errors.size();
    for (int t = 0; t < static_cast<int>(tapes.size()); ++t) {
        if (!has_seal_size(tapes[static_cast<std::size_t>(t)])) {
            add_seal_size_error(tapes, t, errors);
            continue;
        }
        std::vector<Piece> pieces;
        add_pieces(tapes, t, pieces);
        bool fits = false;
        for (const Strategy& strategy : STRATEGIES) {
            if (area.width > 0.0 && area.height > 0.0 && pack_page(pieces, area, strategy, top)) {
                fits = true;
                break;
            }
        }
        if (!fits) {
            char text[200];
            std::snprintf(text, sizeof text, "its card and seals do not fit on one page of %.2f x %.2f mm inside the %g mm margin",
                          paper.width, paper.height, margin);
            errors.push_back({t, text});
        }
    }
    if (errors.size() != errors_before) return;
    int first = 0;
    while (first < static_cast<int>(tapes.size())) {
        SheetPage page;
        const int placed = fill_page(tapes, first, paper, area, inset, printable_margin, page);
        // Every tape was found to fit a page of its own above, so each page takes one at least.
        if (placed == 0) break;
        layout.pages.push_back(page);
        first += placed;
    }
}

namespace {

// A template's cell: its lower-left corner on the paper, and where it comes from.
struct Cell {
    double x, y;
    Size size;
    int grid, row, column;  // row and column from 1
};

// The cells of each kind, in order: grid by grid, row by row, left to right. 0: cards, 1: seal labels.
void list_cells(const SheetTemplate& sheet, std::vector<Cell> cells[2]) {
    for (std::size_t g = 0; g < sheet.grids.size(); ++g) {
        const CellGrid& grid = sheet.grids[g];
        for (int row = 0; row < grid.rows; ++row) {
            for (int column = 0; column < grid.columns; ++column) {
                const double top = grid.origin_y + grid.pitch_y * row;
                cells[grid.for_cards ? 0 : 1].push_back({grid.origin_x + grid.pitch_x * column,
                                                         sheet.paper.height - top - grid.cell.height, grid.cell,
                                                         static_cast<int>(g), row + 1, column + 1});
            }
        }
    }
}

int kind_index(PieceKind kind) { return kind == PIECE_CARD ? 0 : 1; }

}  // namespace

void place_in_template(const std::vector<Tape>& tapes, const SheetTemplate& sheet, double printable_margin,
                       SheetLayout& layout, std::vector<PlacementError>& errors) {
    layout = SheetLayout{};
    layout.paper = sheet.paper;
    std::vector<Cell> cells[2];
    list_cells(sheet, cells);
    std::vector<Piece> queues[2];
    const std::size_t errors_before = errors.size();
    for (int t = 0; t < static_cast<int>(tapes.size()); ++t) {
        const Tape& tape = tapes[static_cast<std::size_t>(t)];
        for (const PieceKind kind : {PIECE_CARD, PIECE_SEAL_A, PIECE_SEAL_B}) {
            const int which = kind_index(kind);
            if (cells[which].empty()) continue;
            if (kind != PIECE_CARD && !has_seal_size(tape)) {
                if (kind == PIECE_SEAL_A) add_seal_size_error(tapes, t, errors);
                continue;
            }
            Piece piece{};
            piece.tape = t;
            piece.kind = kind;
            piece.size = piece_size(tape, kind);
            // Every cell of a kind should take the piece; the smallest decides.
            Size smallest = cells[which][0].size;
            for (const Cell& cell : cells[which]) {
                smallest.width = std::min(smallest.width, cell.size.width);
                smallest.height = std::min(smallest.height, cell.size.height);
            }
            if (piece.size.width > smallest.width + EPSILON || piece.size.height > smallest.height + EPSILON) {
                if (kind != PIECE_SEAL_B) {
                    errors.push_back({t, format_size(piece_name(kind), piece.size) + " is larger than the template's " +
                                             format_size("cell", smallest) +
                                             (kind == PIECE_CARD ? "" : "; make it fit with w and h in the print settings")});
                }
                continue;
            }
            queues[which].push_back(piece);
        }
    }
    if (errors.size() != errors_before) return;
    std::size_t pages = 0;
    for (int which = 0; which < 2; ++which) {
        if (cells[which].empty()) continue;
        pages = std::max(pages, (queues[which].size() + cells[which].size() - 1) / cells[which].size());
    }
    layout.pages.resize(pages);
    for (int which = 0; which < 2; ++which) {
        for (std::size_t i = 0; i < queues[which].size(); ++i) {
            Piece piece = queues[which][i];
            piece.cell = static_cast<int>(i % cells[which].size());
            const Cell& cell = cells[which][static_cast<std::size_t>(piece.cell)];
            piece.x = cell.x + (cell.size.width - piece.size.width) / 2.0;
            piece.y = cell.y + (cell.size.height - piece.size.height) / 2.0;
            // Cells never overlap, so a piece's cell is all its own.
            const double to_cell[PIECE_SIDES] = {piece.x - cell.x, piece.y - cell.y,
                                                 cell.x + cell.size.width - (piece.x + piece.size.width),
                                                 cell.y + cell.size.height - (piece.y + piece.size.height)};
            double to_paper[PIECE_SIDES];
            distances_to_paper(piece, sheet.paper, to_paper);
            set_room(piece, to_cell, to_paper, printable_margin);
            layout.pages[i / cells[which].size()].pieces.push_back(piece);
        }
    }
    // Written tape by tape, the card before the seal labels, as on plain paper.
    for (SheetPage& page : layout.pages) {
        std::stable_sort(page.pieces.begin(), page.pieces.end(), [](const Piece& a, const Piece& b) {
            return a.tape != b.tape ? a.tape < b.tape : a.kind < b.kind;
        });
    }
}

std::vector<ClippedCell> clipped_cells(const SheetTemplate& sheet, const SheetLayout& layout,
                                       double printable_margin) {
    std::vector<Cell> cells[2];
    list_cells(sheet, cells);
    std::vector<ClippedCell> clipped[2];
    std::vector<bool> told[2] = {std::vector<bool>(cells[0].size()), std::vector<bool>(cells[1].size())};
    for (const SheetPage& page : layout.pages) {
        for (const Piece& piece : page.pieces) {
            const int which = kind_index(piece.kind);
            if (piece.cell < 0 || told[which][static_cast<std::size_t>(piece.cell)]) continue;
            double to_paper[PIECE_SIDES];
            distances_to_paper(piece, sheet.paper, to_paper);
            const double nearest = *std::min_element(to_paper, to_paper + PIECE_SIDES);
            if (nearest >= printable_margin - EPSILON) continue;
            told[which][static_cast<std::size_t>(piece.cell)] = true;
            const Cell& cell = cells[which][static_cast<std::size_t>(piece.cell)];
            clipped[which].push_back({cell.grid, cell.row, cell.column, piece.cell + 1, piece.tape, nearest});
        }
    }
    std::vector<ClippedCell> all;
    for (int which = 0; which < 2; ++which) {
        std::stable_sort(clipped[which].begin(), clipped[which].end(),
                         [](const ClippedCell& a, const ClippedCell& b) { return a.number < b.number; });
        all.insert(all.end(), clipped[which].begin(), clipped[which].end());
    }
    return all;
}

int card_folds(const CaseGeometry& geometry, double folds[2]) {
    const double edges[] = {geometry.list_height, geometry.list_height + geometry.title_height};
    int count = 0;
    for (const double edge : edges) {
        // The top of the title band is the card's own edge where there is no data band: a cut.
        if (edge > EPSILON && edge < geometry.card_height - EPSILON) folds[count++] = edge;
    }
    return count;
}
