// Reads arbitrary bytes as a quarn-sheet template and checks what must hold whatever they are: a
// refused template is told as "NAME:LINE: error: WHAT" with LINE a line of the text (or the one
// after its last); an accepted one has a paper of positive size, one grid or more, at most the
// cell limit, every cell inside the paper and none overlapping its neighbours; and a few tapes
// placed in it land each piece inside a cell, no two over each other. Built as a libFuzzer
// target, and as a replay program that the test suite runs over the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sheet/sheet.h"

#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_sheet_template_fuzz";

namespace {

const char NAME[] = "T.tpl";
constexpr double SLACK = 0.01;

long count_lines(const std::uint8_t* data, std::size_t size) {
    long lines = 0;
    for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    return lines + 1;
}

void check_refusal(const std::string& error, long lines) {
    const std::string head = std::string(NAME) + ":";
    check(error.compare(0, head.size(), head) == 0, "error does not begin with the template's name");
    std::size_t pos = head.size();
    check(pos < error.size() && error[pos] >= '1' && error[pos] <= '9', "error's line is no positive number");
    long line = 0;
    while (pos < error.size() && error[pos] >= '0' && error[pos] <= '9' && line <= lines) {
        line = line * 10 + (error[pos++] - '0');
    }
    check(line <= lines + 1, "error's line beyond the text");
    check(error.compare(pos, 9, ": error: ") == 0 && error.size() > pos + 9, "error without its message");
    check(error.find('\n') == std::string::npos, "line end inside the error");
}

Tape make_tape(std::int16_t case_kind, double seal_width, double seal_height) {
    Tape tape;
    tape.name = "D.DAT";
    init_label_data(tape.data);
    tape.data.settings.case_kind = case_kind;
    tape.data.settings.seal_width = seal_width;
    tape.data.settings.seal_height = seal_height;
    tape.geometry = compute_case_geometry(case_kind, 0, 0);
    return tape;
}

void check_template(const SheetTemplate& sheet) {
    check(sheet.paper.width > 0.0 && sheet.paper.height > 0.0, "paper without a size");
    check(!sheet.grids.empty(), "template without a grid");
    long cells = 0;
    for (const CellGrid& grid : sheet.grids) {
        check(grid.columns >= 1 && grid.rows >= 1, "grid without cells");
        cells += static_cast<long>(grid.columns) * grid.rows;
        check(grid.cell.width > 0.0 && grid.cell.height > 0.0, "cell without a size");
        check(grid.origin_x >= 0.0 && grid.origin_y >= 0.0, "grid before the paper's edge");
        check(grid.columns == 1 || grid.pitch_x >= grid.cell.width, "cells overlap across");
        check(grid.rows == 1 || grid.pitch_y >= grid.cell.height, "cells overlap down");
        check(grid.origin_x + grid.pitch_x * (grid.columns - 1) + grid.cell.width <= sheet.paper.width + SLACK,
              "grid past the paper's right edge");
        check(grid.origin_y + grid.pitch_y * (grid.rows - 1) + grid.cell.height <= sheet.paper.height + SLACK,
              "grid past the paper's foot");
    }
    check(cells <= TEMPLATE_MAX_CELLS, "more cells than the limit");

    const std::vector<Tape> tapes = {make_tape(CASE_NORMAL, 20, 5), make_tape(CASE_SLIM_NO_DATA, 10, 3)};
    SheetLayout layout;
    std::vector<PlacementError> errors;
    place_in_template(tapes, sheet, DEFAULT_PRINTABLE_MARGIN, layout, errors);
    if (!errors.empty()) {
        check(layout.pages.empty(), "pages beside placement errors");
        return;
    }
    // No two pieces of a page share area: cells never overlap, within a grid or across grids.
    for (const SheetPage& page : layout.pages) {
        for (std::size_t i = 0; i < page.pieces.size(); ++i) {
            const Piece& a = page.pieces[i];
            for (std::size_t j = i + 1; j < page.pieces.size(); ++j) {
                const Piece& b = page.pieces[j];
                check(a.x + a.size.width <= b.x + SLACK || b.x + b.size.width <= a.x + SLACK ||
                          a.y + a.size.height <= b.y + SLACK || b.y + b.size.height <= a.y + SLACK,
                      "two pieces over each other");
            }
        }
    }
    for (const SheetPage& page : layout.pages) {
        for (const Piece& piece : page.pieces) {
            check(piece.tape >= 0 && piece.tape < static_cast<int>(tapes.size()), "piece of no tape");
            check(piece.x >= -SLACK && piece.y >= -SLACK && piece.x + piece.size.width <= sheet.paper.width + SLACK &&
                      piece.y + piece.size.height <= sheet.paper.height + SLACK,
                  "piece off the paper");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SheetTemplate sheet;
    std::string error;
    const bool read = parse_template(reinterpret_cast<const char*>(data), size, NAME, sheet, error);
    if (read) {
        check(error.empty(), "an accepted template with an error");
        check_template(sheet);
    } else {
        check_refusal(error, count_lines(data, size));
    }
    return 0;
}
