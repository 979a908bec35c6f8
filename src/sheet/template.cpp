// Template files: the sheet's size and its grids of cells, one setting a line.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sheet.h"

namespace {

// The largest sheet and the most cells a template may describe: anything beyond is a typing slip.
constexpr double MAX_PAPER_SIDE = 2000.0;
// Caps three things: the columns of a grid, its rows, and the total of cells over the grids of the
// sheet.
constexpr int MAX_GRID_CELLS = TEMPLATE_MAX_CELLS;
constexpr std::size_t MAX_NUMBER_LENGTH = 32;

// Where the parse stands, for messages: the template's name, the line last read (from 1; 0 before
// the first) and the caller's string that takes the error.
struct Reader {
    const char* name;
    int line;
    std::string* error;
};

// Returns false in every case, so that a caller can report and give up in one statement, "return
// fail(...)".
bool fail(Reader& reader, const char* what) {
    *reader.error = std::string(reader.name) + ":" + std::to_string(reader.line) + ": error: " + what;
    return false;
}

// A carriage return counts as blank, so lines ending in CR LF read the same as lines ending in LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into its words, at most `room` of them; room + 1 when it has more.
int split_words(std::string& line, const char* words[], int room) {
    int count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        // Tested before the store, so `words` needs space for no more than `room` pointers even
        // when the line has more words.
        if (count == room) return room + 1;
        // The words point into `line` itself: they hold only while the caller keeps that string
        // alive and unchanged.
        words[count++] = &line[i];
        while (i < line.size() && !is_blank(line[i])) ++i;
        // The blank after a word becomes its terminator. A word that ends the line uses the
        // string's own terminating NUL.
        if (i < line.size()) line[i++] = '\0';
    }
    return count;
}

// A measure in mm: a plain decimal number, and nothing after it.
bool read_measure(const char* word, double& value) {
    // parse_decimal reads data-file lines, which are shorter than LINE_SIZE; no measure is long.
    if (std::strlen(word) > MAX_NUMBER_LENGTH) return false;
    std::size_t used = 0;
    value = parse_decimal(word, used);
    // The number must end exactly at the word's end, so a unit stuck to it, as in "12.7mm", is
    // refused.
    return used > 0 && word[used] == '\0' && std::isfinite(value);
}

bool read_count(const char* word, int& value) {
    // Four digits at most keep the value to 9999, so the sum below cannot overflow. Zero passes
    // here, and the caller refuses it.
    if (word[0] == '\0' || std::strlen(word) > 4) return false;
    value = 0;
    for (const char* p = word; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

bool read_pair(Reader& reader, const char* words[], int count, double& first, double& second,
               bool positive) {
    // `count` includes the setting's own name, so a name and two measures make 3.
    if (count != 3) return fail(reader, "this setting takes two measures in mm, across and down");
    if (!read_measure(words[1], first) || !read_measure(words[2], second)) {
        return fail(reader, "a measure is a number of mm such as 12.7");
    }
    // An origin may be 0, a grid starting at the sheet's very corner. Paper, pitch and cell must
    // be larger, since a size of 0 describes nothing and the pitch is a divisor in cells_along.
    if (positive ? !(first > 0.0 && second > 0.0) : !(first >= 0.0 && second >= 0.0)) {
        return fail(reader, positive ? "the measures must be greater than 0" : "the measures must not be negative");
    }
    if (first > MAX_PAPER_SIDE || second > MAX_PAPER_SIDE) return fail(reader, "a measure is larger than any sheet");
    return true;
}

// The order is shared with GRID_SETTING_NAMES and with the flags in GridDraft::given.
// GRID_SETTINGS is both their count and the answer for "no such setting".
enum GridSetting { GRID_ORIGIN, GRID_PITCH, GRID_CELL, GRID_COLUMNS, GRID_ROWS, GRID_SETTINGS };
const char* const GRID_SETTING_NAMES[GRID_SETTINGS] = {"origin", "pitch", "cell", "columns", "rows"};

// The grid setting that `key` names, or GRID_SETTINGS for none.
GridSetting grid_setting(const char* key) {
    for (int i = 0; i < GRID_SETTINGS; ++i) {
        if (std::strcmp(key, GRID_SETTING_NAMES[i]) == 0) return static_cast<GridSetting>(i);
    }
    return GRID_SETTINGS;
}

// A grid as far as its settings have been given.
struct GridDraft {
    CellGrid grid;
    int start_line;
    // Tells a setting given twice from a new one, and at the grid's end shows which are missing.
    bool given[GRID_SETTINGS];
};

// A cell's edges, from the sheet's top-left corner.
struct CellEdges {
    // Measures grow downwards, so `top` is smaller than `bottom`.
    double left, top, right, bottom;
};

// Row and column count from 0. With origin 10, pitch 50 and cell width 40, column 2 runs from 110
// to 150.
CellEdges cell_edges(const CellGrid& grid, int row, int column) {
    const double left = grid.origin_x + grid.pitch_x * column;
    const double top = grid.origin_y + grid.pitch_y * row;
    return {left, top, left + grid.cell.width, top + grid.cell.height};
}

// The cells of `grid` that may meet [low, high) along one axis: from `first` to `last`.
void cells_along(double origin, double pitch, double size, int count, double low, double high, int& first,
                 int& last) {
    // Kept to the grid before they become whole numbers: a pitch of a hundred-millionth of a mm
    // puts them past any int.
    const double from = std::floor((low - origin - size) / pitch);
    const double to = std::ceil((high - origin) / pitch);
    first = static_cast<int>(std::min(std::max(from, 0.0), static_cast<double>(count)));
    last = static_cast<int>(std::min(std::max(to, -1.0), static_cast<double>(count - 1)));
}

// Messages count rows and columns from 1, the code from 0.
std::string cell_name(const CellGrid& grid, int row, int column) {
    return std::string(grid.for_cards ? "card" : "seal") + " cell in row " + std::to_string(row + 1) +
           ", column " + std::to_string(column + 1);
}

// Fails, naming the first pair, when a cell of `grid` and one of `other` share any area: one
// sheet's piece would be printed over the other's. Cells that only touch are fine.
bool check_apart(Reader& reader, const CellGrid& grid, const CellGrid& other) {
    // A hundredth of a millimetre, as sheets are measured: cells edge to edge do not overlap.
    constexpr double SLACK = 0.005;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const CellEdges a = cell_edges(grid, row, column);
            int first_row, last_row, first_column, last_column;
            cells_along(other.origin_y, other.pitch_y, other.cell.height, other.rows, a.top, a.bottom, first_row,
                        last_row);
            cells_along(other.origin_x, other.pitch_x, other.cell.width, other.columns, a.left, a.right,
                        first_column, last_column);
            for (int r = first_row; r <= last_row; ++r) {
                for (int c = first_column; c <= last_column; ++c) {
                    const CellEdges b = cell_edges(other, r, c);
                    // Two cells overlap when they do so on both axes by more than SLACK. With
                    // a.right at 50, a neighbour starting at 49.997 passes, since 49.997 is not
                    // below 49.995, but one starting at 49.99 is reported.
                    if (a.left < b.right - SLACK && b.left < a.right - SLACK && a.top < b.bottom - SLACK &&
                        b.top < a.bottom - SLACK) {
                        const std::string what = "the " + cell_name(grid, row, column) + " of this grid overlaps the " +
                                                 cell_name(other, r, c) + " of the grid at line " +
                                                 std::to_string(other.line) +
                                                 ": pieces would be printed over each other; move this grid's origin "
                                                 "or make its cells smaller";
                        return fail(reader, what.c_str());
                    }
                }
            }
        }
    }
    return true;
}

// Checks the grid as a whole; its faults are told at the line that starts it.
bool finish_grid(const Reader& at, GridDraft& draft, SheetTemplate& sheet) {
    // A copy, so that pointing it at the grid's first line leaves the caller's line count alone.
    // Both write to the same error string.
    Reader reader = at;
    reader.line = draft.start_line;
    CellGrid& grid = draft.grid;
    // The pitch is left out here because it has a default.
    if (!draft.given[GRID_ORIGIN] || !draft.given[GRID_CELL] || !draft.given[GRID_COLUMNS] || !draft.given[GRID_ROWS]) {
        return fail(reader, "this grid needs its origin, cell, columns and rows");
    }
    if (!draft.given[GRID_PITCH]) {
        // Without a pitch the cells lie edge to edge.
        grid.pitch_x = grid.cell.width;
        grid.pitch_y = grid.cell.height;
    }
    // An axis with a single cell has no neighbour to overlap, so its pitch is not compared.
    if ((grid.columns > 1 && grid.pitch_x < grid.cell.width) || (grid.rows > 1 && grid.pitch_y < grid.cell.height)) {
        return fail(reader, "the cells of this grid overlap: the pitch must be at least the cell size");
    }
    // The far edge of the last cell, not a whole pitch beyond it: origin 10, pitch 50, four
    // columns of 40 give 10 + 150 + 40 = 200, which fits a width of 210.
    const double right = grid.origin_x + grid.pitch_x * (grid.columns - 1) + grid.cell.width;
    const double bottom = grid.origin_y + grid.pitch_y * (grid.rows - 1) + grid.cell.height;
    // A hundredth of a millimetre of slack: sheets are measured to that.
    if (right > sheet.paper.width + 0.005 || bottom > sheet.paper.height + 0.005) {
        return fail(reader, "this grid reaches past the edge of the paper");
    }
    // Each grid already holds at most the limit, so the sum cannot overflow.
    int cells = grid.columns * grid.rows;
    // Columns and rows were each capped at 1000 when read, so this grid adds at most 1,000,000 and
    // the sum fits an int.
    for (const CellGrid& other : sheet.grids) cells += other.columns * other.rows;
    if (cells > MAX_GRID_CELLS) return fail(reader, "more cells than any sheet holds");
    // Set before the grid is stored, because a later grid that overlaps this one names this line
    // in its message.
    grid.line = draft.start_line;
    // Comparing with the earlier grids alone covers each pair once. Cards and seals are compared
    // alike, as they share the sheet.
    for (const CellGrid& other : sheet.grids) {
        if (!check_apart(reader, grid, other)) return false;
    }
    sheet.grids.push_back(grid);
    return true;
}

}  // namespace

// Settings gather in `draft` until the next "card" or "seal" line, or the end of the text, has
// finish_grid check and store the grid. The first fault ends the reading and leaves `sheet` partly
// filled, so it is of use only when the result is true.
bool parse_template(const char* text, std::size_t size, const char* name, SheetTemplate& sheet,
                    std::string& error) {
    sheet = SheetTemplate{};
    sheet.name = name;
    Reader reader{name, 0, &error};
    if (size > TEMPLATE_MAX_SIZE) return fail(reader, "too long for a template");
    bool have_paper = false;
    bool in_grid = false;
    GridDraft draft{};
    std::size_t at = 0;
    while (at < size) {
        // The search is bounded by `size`, so the text needs no terminating NUL.
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - (text + at)) : size - at;
        std::string line(text + at, length);
        // Steps over the newline too. After a last line without one, `at` becomes size + 1, which
        // also ends the loop.
        at += length + 1;
        ++reader.line;
        // Words are compared as C strings, which would end at the NUL and hide the rest of the
        // line. Tested before comments are cut, so one inside a comment is refused as well.
        if (line.find('\0') != std::string::npos) return fail(reader, "a template is text: this line holds a NUL byte");
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        const char* words[4];
        const int count = split_words(line, words, 3);
        if (count == 0) continue;
        if (count > 3) return fail(reader, "too many words: a setting is a name and at most two values");
        const char* key = words[0];
        if (std::strcmp(key, "paper") == 0) {
            if (have_paper) return fail(reader, "the paper is given twice");
            if (count == 2 && std::strcmp(words[1], "a4") == 0) {
                sheet.paper = {210.0, 297.0};
            } else if (count == 2 && std::strcmp(words[1], "letter") == 0) {
                sheet.paper = {215.9, 279.4};
            } else if (count == 2) {
                return fail(reader, "the paper is a4, letter, or its width and height in mm");
            } else if (!read_pair(reader, words, count, sheet.paper.width, sheet.paper.height, true)) {
                return false;
            }
            have_paper = true;
        } else if (std::strcmp(key, "card") == 0 || std::strcmp(key, "seal") == 0) {
            // finish_grid measures the grid against the paper, so its size must be known by then.
            if (!have_paper) return fail(reader, "the paper comes first: say \"paper a4\", \"paper letter\" or its size in mm");
            if (count != 1) return fail(reader, "\"card\" and \"seal\" start a grid and take no value");
            // The grid before must be closed here, since the next line clears its draft.
            if (in_grid && !finish_grid(reader, draft, sheet)) return false;
            draft = GridDraft{};
            draft.grid.for_cards = key[0] == 'c';
            draft.start_line = reader.line;
            in_grid = true;
        } else if (grid_setting(key) != GRID_SETTINGS) {
            if (!in_grid) return fail(reader, "this setting belongs to a grid: start one with \"card\" or \"seal\"");
            const GridSetting setting = grid_setting(key);
            if (draft.given[setting]) return fail(reader, "this setting is given twice in one grid");
            draft.given[setting] = true;
            CellGrid& grid = draft.grid;
            switch (setting) {
            case GRID_ORIGIN:
                if (!read_pair(reader, words, count, grid.origin_x, grid.origin_y, false)) return false;
                break;
            case GRID_PITCH:
                if (!read_pair(reader, words, count, grid.pitch_x, grid.pitch_y, true)) return false;
                break;
            case GRID_CELL:
                if (!read_pair(reader, words, count, grid.cell.width, grid.cell.height, true)) return false;
                break;
            case GRID_COLUMNS:
            case GRID_ROWS: {
                int& number = setting == GRID_COLUMNS ? grid.columns : grid.rows;
                if (count != 2 || !read_count(words[1], number) || number < 1) {
                    return fail(reader, "columns and rows take a whole number from 1");
                }
                // Checked here so that columns times rows stays small enough for an int in
                // finish_grid.
                if (number > MAX_GRID_CELLS) return fail(reader, "more cells than any sheet holds");
                break;
            }
            case GRID_SETTINGS:
                break;
            }
        } else {
            return fail(reader, "unknown setting; a template knows paper, card, seal, origin, pitch, cell, columns and rows");
        }
    }
    ++reader.line;
    if (!have_paper) return fail(reader, "no paper: a template starts with \"paper a4\", \"paper letter\" or its size in mm");
    // The last grid has no following "card" or "seal" line to close it.
    if (in_grid && !finish_grid(reader, draft, sheet)) return false;
    if (sheet.grids.empty()) {
        return fail(reader, "no grid: add one that starts with \"card\" or \"seal\"");
    }
    return true;
}
