"""Measures a rendered label page: frames drawn by LaTeX picture boxes and ink inside boxes.

Works on the binary grayscale PGM that `pdftoppm -gray -aa no -aaVector no` writes. Without
anti-aliasing every rule is solid black pixels, so a frame is found as a long horizontal run of
dark pixels (its top edge) joined to a long vertical run (its left edge). Sizes are measured
between the centre lines of opposite rules, the line one cuts along.
"""

import re

DARK_LIMIT = 128  # grey values below this count as ink
_INK, _PAPER = b"#", b"."
_MASK = bytes((_INK[0] if v < DARK_LIMIT else _PAPER[0]) for v in range(256))


class Page:
    """A rendered page as one byte per pixel: b'#' for ink, b'.' for paper."""

    def __init__(self, width, height, dpi, pixels):
        self.width, self.height, self.dpi = width, height, dpi
        self.mask = pixels.translate(_MASK)

    def px(self, mm):
        return mm * self.dpi / 25.4

    def mm(self, px):
        return px * 25.4 / self.dpi

    def row(self, y):
        return self.mask[y * self.width:(y + 1) * self.width]

    def column(self, x):
        return self.mask[x::self.width]

    def is_ink(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height and self.mask[y * self.width + x] == _INK[0]

    def ink_count(self, x0, y0, x1, y1):
        """Ink pixels in the half-open pixel rectangle [x0, x1) x [y0, y1), clipped to the page."""
        x0, x1 = max(0, x0), min(self.width, x1)
        y0, y1 = max(0, y0), min(self.height, y1)
        if x0 >= x1:
            return 0
        return sum(self.row(y)[x0:x1].count(_INK) for y in range(y0, y1))


def read_pgm(path, dpi):
    """Reads a binary 8-bit PGM (P5) as written by pdftoppm."""
    with open(path, "rb") as f:
        data = f.read()
    fields = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not fields or int(fields.group(3)) != 255:
        raise ValueError(f"{path}: not an 8-bit binary PGM")
    width, height = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end():fields.end() + width * height]
    if len(pixels) != width * height:
        raise ValueError(f"{path}: PGM is truncated")
    return Page(width, height, dpi, pixels)


def _run_around(line, i):
    """The ink run of `line` that holds index i, as a half-open range (start, end)."""
    start = line.rfind(_PAPER, 0, i) + 1
    end = line.find(_PAPER, i)
    return start, (len(line) if end < 0 else end)


def _thinnest_run(line_at, i, samples):
    """Of the ink runs through index i in the lines line_at(s) for s in samples, the thinnest.

    A rule crossed by another rule reads thicker at the crossing; the thinnest reading is the
    rule itself."""
    best = None
    for s in samples:
        line = line_at(s)
        if 0 <= i < len(line) and line[i] == _INK[0]:
            run = _run_around(line, i)
            if best is None or run[1] - run[0] < best[1] - best[0]:
                best = run
    return best


class Frame:
    """A rectangle found on the page; centre lines of its four rules, in pixels."""

    def __init__(self, page, left, right, top, bottom, outer):
        self.page = page
        self.left, self.right, self.top, self.bottom = left, right, top, bottom
        self.outer = outer  # (x0, y0, x1, y1) half-open, the outside of the rules

    @property
    def width_mm(self):
        return self.page.mm(self.right - self.left)

    @property
    def height_mm(self):
        return self.page.mm(self.bottom - self.top)

    def to_page(self, x_mm, y_mm):
        """Page pixel of the picture point (x_mm, y_mm), origin at the lower-left corner."""
        return self.left + self.page.px(x_mm), self.bottom - self.page.px(y_mm)


def find_frame(page, y_from, min_side_mm):
    """The first frame whose top edge lies at or below pixel row y_from.

    Its top edge is the first ink run at least min_side_mm long whose left end starts a vertical
    rule at least min_side_mm long. None when there is no such frame."""
    min_px = int(page.px(min_side_mm))
    long_run = re.compile(rb"#{%d,}" % min_px)
    for y in range(max(0, y_from), page.height):
        for hit in long_run.finditer(page.row(y)):
            frame = _frame_at(page, y, hit.start(), hit.end(), min_px)
            if frame:
                return frame
    return None


def _vertical_run_down(page, x, y):
    column = page.column(x)
    end = column.find(_PAPER, y)
    return (page.height if end < 0 else end) - y


def _frame_at(page, y0, x0, x1, min_px):
    # The left rule may be wider than one pixel: follow the column that runs down furthest.
    left_x = max(range(x0, min(x1, x0 + 8)), key=lambda x: _vertical_run_down(page, x, y0))
    depth = _vertical_run_down(page, left_x, y0)
    if depth < min_px:
        return None
    y1 = y0 + depth  # one past the outside of the bottom rule
    right_x = max(range(max(x0, x1 - 8), x1), key=lambda x: _vertical_run_down(page, x, y0))
    if abs(_vertical_run_down(page, right_x, y0) - depth) > 3:
        return None
    bottom_run = _run_around(page.row(y1 - 1), (x0 + x1) // 2)
    if abs(bottom_run[0] - x0) > 3 or abs(bottom_run[1] - x1) > 3:
        return None
    rows = [y0 + depth * k // 20 for k in range(2, 19)]
    cols = [x0 + (x1 - x0) * k // 20 for k in range(2, 19)]
    left = _thinnest_run(page.row, left_x, rows)
    right = _thinnest_run(page.row, right_x, rows)
    top = _thinnest_run(page.column, y0, cols)
    bottom = _thinnest_run(page.column, y1 - 1, cols)
    if None in (left, right, top, bottom):
        return None

    def centre(run):
        return (run[0] + run[1] - 1) / 2.0

    return Frame(page, centre(left), centre(right), centre(top), centre(bottom), (x0, y0, x1, y1))


def full_width_rules(page, frame):
    """Rows inside the frame crossed by one unbroken rule from its left rule to its right rule,
    as heights in mm above the frame's bottom rule, one per rule (the centre of each group)."""
    x0, y0, x1, y1 = frame.outer
    groups, current = [], []
    for y in range(y0, y1):
        row = page.row(y)
        if row.find(_PAPER, x0, x1) < 0:
            current.append(y)
        elif current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    return [page.mm(frame.bottom - (g[0] + g[-1]) / 2.0) for g in groups]


def straight_runs_mm(page, min_mm, vertical):
    """Lengths in mm of all ink runs of at least min_mm along rows (or columns)."""
    min_px = int(page.px(min_mm))
    pattern = re.compile(rb"#{%d,}" % min_px)
    lines = (page.column(x) for x in range(page.width)) if vertical else (
        page.row(y) for y in range(page.height))
    return [page.mm(hit.end() - hit.start()) for line in lines for hit in pattern.finditer(line)]


def ink_in_box(frame, x_mm, y_mm, w_mm, h_mm, inset_mm=0.3):
    """Ink pixels inside the picture box (x, y, w, h) in mm, kept inset_mm clear of its sides so
    that rules along the box do not count."""
    page = frame.page
    left, bottom = frame.to_page(x_mm + inset_mm, y_mm + inset_mm)
    right, top = frame.to_page(x_mm + w_mm - inset_mm, y_mm + h_mm - inset_mm)
    return page.ink_count(int(round(left)), int(round(top)), int(round(right)), int(round(bottom)))
