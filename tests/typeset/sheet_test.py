#!/usr/bin/env python3
"""Sheets on the real tools: quarn-sheet's PDFs rendered with pdftoppm and measured.

  sheet_test.py QUARN_SHEET QUARN SOURCE_DIR WORK_DIR

Every card and seal is measured at the place the sheet's document gives it (its outline by case
kind, the seal frames by the sizes in its data file, the title band's rules for the way it is
turned), on every page; the PDF's text holds every title; page counts; a template's cells; the
refused data files; and a card on a sheet against the same card in quarn's own document.

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when the tools are missing;
with QUARN_REQUIRE_TYPESET set (as in CI) missing tools are a failure instead.
"""

import glob
import math
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pagecheck  # noqa: E402
import pdfsafety  # noqa: E402

SKIPPED = 77
DPI = 300
TOLERANCE_MM = 0.3
WINDOW_MM = 1.2  # how far from its place a rule is looked for

TOOLS = [("platex", "texlive-lang-japanese"), ("dvipdfmx", "texlive-binaries"),
         ("pdftoppm", "poppler-utils"), ("pdftotext", "poppler-utils"), ("pdfinfo", "poppler-utils")]

# The card by case kind, worked out from the cassette cases: width, height, list area height.
CARD_BY_CASE = {0: (102.0, 95.0, 66.0), 1: (102.0, 91.0, 65.0), 2: (102.0, 75.0, 65.0)}
PAPER = {"a4": (210.0, 297.0), "letter": (215.9, 279.4)}
MARGIN_MM = 5.0
GAP_MM = 4.0
# Nothing is inked nearer the paper's edge than this on plain paper (quarn-sheet's default), and
# a piece's ink keeps this far from the middle of the gap, or from its cell's edge, so that no
# two neighbours' marks can touch.
PRINTABLE_MM = 4.2
CLEAR_MM = 0.1

PIECE = re.compile(rb"^% Tape (\d+): the (card|seals|seal A|seal B) of (.*)\r$")
PUT = re.compile(rb"^\\put\(([-\d.]+),([-\d.]+)\)\{(\\rotatebox\{90\}\{)?\\begin\{picture\}")


def run(cmd, cwd=None, env=None):
    return subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


class Failures:
    def __init__(self):
        self.items = []

    def check(self, condition, what):
        if not condition:
            self.items.append(what)
        return condition


# ---- Data files, read by the test itself ----

def data_file_facts(path):
    """Case kind, seal width and height, and title lines (as text) of a data file."""
    with open(path, "rb") as f:
        raw = f.read().split(b"\x1a")[0].replace(b"\r", b"")
    lines = [line for line in raw.split(b"\n") if line and not line.startswith(b"%")]
    facts = {"case": 0, "w": None, "h": None, "titles": []}
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(b"*T"):
            for value in lines[i + 1:i + 3]:
                if value.startswith(b"*"):
                    break
                facts["titles"].append(value.split(b"%")[0].decode("cp932").strip())
        if line.startswith(b"*P"):
            for value in lines[i + 1:]:
                if value.startswith(b"*"):
                    break
                m = re.match(rb"\s*([a-z])\s+([\d.]+)", value)
                if m and m.group(1) == b"c":
                    facts["case"] = int(float(m.group(2)))
                if m and m.group(1) in (b"w", b"h"):
                    facts[m.group(1).decode()] = float(m.group(2))
        i += 1
    return facts


# ---- The sheet's document: where it says each piece goes ----

def pieces_in_document(tex_path):
    """Per page, the pieces as (tape number, kind, data file name, x, y, turned)."""
    pages = []
    with open(tex_path, "rb") as f:
        lines = f.read().split(b"\n")
    for i, line in enumerate(lines):
        if line.startswith(b"% Page "):
            pages.append([])
        m = PIECE.match(line)
        if m:
            put = PUT.match(lines[i + 1])
            assert put, lines[i + 1]
            pages[-1].append((int(m.group(1)), m.group(2).decode(), m.group(3).decode(),
                              float(put.group(1)), float(put.group(2)), put.group(3) is not None))
    return pages


# ---- Measuring rules on the rendered page ----

def rule_across(page, y_mm_top, x0_mm, x1_mm):
    """The centre (mm from the top) of a horizontal rule near y_mm_top running over the middle of
    [x0, x1], or None."""
    xs = [int(page.px(x0_mm + (x1_mm - x0_mm) * k / 20.0)) for k in range(3, 18)]
    rows = range(int(page.px(y_mm_top - WINDOW_MM)), int(page.px(y_mm_top + WINDOW_MM)) + 1)
    hits = [y for y in rows if sum(page.is_ink(x, y) for x in xs) >= len(xs) - 1]
    return _nearest_group(page, hits, y_mm_top)


def rule_down(page, x_mm, y0_mm_top, y1_mm_top):
    """The centre (mm from the left) of a vertical rule near x_mm over the middle of [y0, y1]."""
    ys = [int(page.px(y0_mm_top + (y1_mm_top - y0_mm_top) * k / 20.0)) for k in range(3, 18)]
    cols = range(int(page.px(x_mm - WINDOW_MM)), int(page.px(x_mm + WINDOW_MM)) + 1)
    hits = [x for x in cols if sum(page.is_ink(x, y) for y in ys) >= len(ys) - 1]
    return _nearest_group(page, hits, x_mm)


def _nearest_group(page, hits, want_mm):
    groups, current = [], []
    for h in hits:
        if current and h != current[-1] + 1:
            groups.append(current)
            current = []
        current.append(h)
    if current:
        groups.append(current)
    if not groups:
        return None
    centres = [page.mm((g[0] + g[-1]) / 2.0 + 0.5) for g in groups]
    return min(centres, key=lambda c: abs(c - want_mm))


def measure_box(page, paper_h, x, y, w, h):
    """The four rules of the box (x, y, w, h), picture coordinates (y up) in mm, as measured:
    (left, bottom, width, height), or None where a rule is missing."""
    top_t, bottom_t = paper_h - (y + h), paper_h - y
    top = rule_across(page, top_t, x, x + w)
    bottom = rule_across(page, bottom_t, x, x + w)
    left = rule_down(page, x, top_t, bottom_t)
    right = rule_down(page, x + w, top_t, bottom_t)
    if None in (top, bottom, left, right):
        return None
    return left, paper_h - bottom, right - left, bottom - top


def close(a, b):
    return abs(a - b) <= TOLERANCE_MM


def check_box(failures, page, paper_h, box, what):
    x, y, w, h = box
    got = measure_box(page, paper_h, x, y, w, h)
    if not failures.check(got is not None, f"{what}: no frame of {w:.2f} x {h:.2f} mm at ({x:.2f}, {y:.2f})"):
        return None
    gx, gy, gw, gh = got
    failures.check(close(gx, x) and close(gy, y) and close(gw, w) and close(gh, h),
                   f"{what}: frame measures {gw:.2f} x {gh:.2f} at ({gx:.2f}, {gy:.2f}), "
                   f"want {w:.2f} x {h:.2f} at ({x:.2f}, {y:.2f})")
    return got


def expected_boxes(kind, facts, x, y, turned):
    """The frames a piece draws, in picture coordinates, and the rule that shows which way it is
    turned: (boxes, rule) with rule = ("across", y) or ("down", x)."""
    if kind == "card":
        w, h, list_h = CARD_BY_CASE[facts["case"] if facts["case"] in CARD_BY_CASE else 0]
        if turned:
            # A quarter counter-clockwise: the card's foot on the right.
            return [(x, y, h, w)], ("down", x + h - list_h, y, w)
        return [(x, y, w, h)], ("across", y + list_h, x, w)
    sw, sh = facts["w"], facts["h"]
    if kind == "seals":
        if turned:
            return [(x + sh + 2.0, y, sh, sw), (x, y, sh, sw)], None
        return [(x, y, sw, sh), (x, y + sh + 2.0, sw, sh)], None
    return [(x, y, sw, sh)], None


def measure_sheet(failures, pdf, tex, paper, facts_by_name, label):
    """Every piece of the sheet at its place; returns the rendered pages."""
    paper_w, paper_h = paper
    placements = pieces_in_document(tex)
    pages = render(pdf, len(placements))
    words = words_on_pages(pdf)
    failures.check(len(pages) == len(placements),
                   f"{label}: {len(pages)} pages rendered, the document has {len(placements)}")
    for number, (page, pieces) in enumerate(zip(pages, placements), 1):
        for tape, kind, name, x, y, turned in pieces:
            what = f"{label}, page {number}, tape {tape} ({os.path.basename(name)}), {kind}"
            facts = facts_by_name[name]
            boxes, rule = expected_boxes(kind, facts, x, y, turned)
            for box in boxes:
                bx, by, bw, bh = box
                if label.startswith("plain"):
                    failures.check(bx >= MARGIN_MM - 0.005 and by >= MARGIN_MM - 0.005 and
                                   bx + bw <= paper_w - MARGIN_MM + 0.005 and
                                   by + bh <= paper_h - MARGIN_MM + 0.005, f"{what}: outside the margin")
                check_box(failures, page, paper_h, box, what)
            if rule and rule[0] == "across":
                _, ry, rx, rw = rule
                got = rule_across(page, paper_h - ry, rx, rx + rw)
                failures.check(got is not None and close(paper_h - got, ry),
                               f"{what}: the list area's top rule is not at {ry:.2f}")
            elif rule:
                _, rx, ry, rh = rule
                got = rule_down(page, rx, paper_h - (ry + rh), paper_h - ry)
                failures.check(got is not None and close(got, rx),
                               f"{what}: the list area's top rule is not at x {rx:.2f} (turned the wrong way?)")
        if label.startswith("plain"):
            check_plain_page(failures, page, pieces, facts_by_name, paper_h, words[number - 1] if words else [],
                             f"{label}, page {number}")
        # Pieces keep the gap between them (the boxes that the document claims).
        claimed = []
        for tape, kind, name, x, y, turned in pieces:
            for bx, by, bw, bh in expected_boxes(kind, facts_by_name[name], x, y, turned)[0]:
                claimed.append((bx, by, bx + bw, by + bh, f"tape {tape} {kind}"))
        for i, a in enumerate(claimed):
            for b in claimed[i + 1:]:
                if a[4] == b[4]:
                    continue
                apart = (a[2] + GAP_MM <= b[0] + 0.01 or b[2] + GAP_MM <= a[0] + 0.01 or
                         a[3] + GAP_MM <= b[1] + 0.01 or b[3] + GAP_MM <= a[1] + 0.01)
                if label.startswith("plain"):
                    failures.check(apart, f"{label}, page {number}: {a[4]} and {b[4]} closer than {GAP_MM} mm")
    return pages


# ---- Ink on the rendered page: each piece's within its own gap half, none in the margin ----

def stray_ink(page, zones):
    """Where the page has ink outside every zone (mm rectangles (x0, y0, x1, y1), y up): the
    first such pixel as (x mm, y mm from the top) and how many, or None."""
    mask = bytearray(page.mask)
    height_mm = page.mm(page.height)
    for x0, y0, x1, y1 in zones:
        # The pixels that the zone's edge cuts count as inside: a line that ends on the edge
        # inks the pixel it ends in (0.085 mm at 300 dpi).
        c0, c1 = max(0, int(page.px(x0))), min(page.width, math.ceil(page.px(x1)))
        r0, r1 = max(0, int(page.px(height_mm - y1))), min(page.height, math.ceil(page.px(height_mm - y0)))
        blank = b"." * max(0, c1 - c0)
        for r in range(r0, r1):
            mask[r * page.width + c0:r * page.width + c1] = blank
    count = mask.count(b"#")
    if count == 0:
        return None
    at = mask.index(b"#")
    return page.mm(at % page.width), page.mm(at // page.width), count


def check_ink(failures, page, zones, what, printable_mm=None):
    """Every ink pixel lies in one piece's zone, and, with printable_mm, none within that
    distance of the paper's edge."""
    stray = stray_ink(page, zones)
    failures.check(stray is None, f"{what}: {stray and stray[2]} ink pixels outside every piece's own gap half, "
                                  f"the first at {stray and stray[0]:.2f} mm across, "
                                  f"{stray and stray[1]:.2f} mm down" if stray else "")
    if printable_mm is None:
        return
    inner = (printable_mm, printable_mm, page.mm(page.width) - printable_mm, page.mm(page.height) - printable_mm)
    stray = stray_ink(page, [inner])
    failures.check(stray is None, f"{what}: ink within {printable_mm} mm of the paper's edge, at "
                                  f"{stray and stray[0]:.2f} mm across, {stray and stray[1]:.2f} mm down"
                   if stray else "")


def words_on_pages(pdf):
    """Per page, the words pdftotext finds, as (text, x0, top, x1, bottom) in mm from the top-left."""
    html = run(["pdftotext", "-bbox", pdf, "-"]).stdout.decode("utf-8", "replace")
    pages = []
    for chunk in html.split("<page ")[1:]:
        words = []
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                             chunk):
            x0, y0, x1, y1 = (float(m.group(i)) * 25.4 / 72.0 for i in range(1, 5))
            words.append((m.group(5), x0, y0, x1, y1))
        pages.append(words)
    return pages


def check_numbers(failures, words, pieces_with_zones, paper_h, what):
    """Each piece's tape number is a word of the page's text lying in its gap half, outside it."""
    for tape, rect, zone in pieces_with_zones:
        found = False
        for text, x0, top, x1, bottom in words:
            cx, cy = (x0 + x1) / 2.0, paper_h - (top + bottom) / 2.0
            in_zone = zone[0] <= cx <= zone[2] and zone[1] <= cy <= zone[3]
            in_piece = rect[0] <= cx <= rect[2] and rect[1] <= cy <= rect[3]
            found = found or (text == str(tape) and in_zone and not in_piece)
        failures.check(found, f"{what}, tape {tape}: its number is not in the text beside its piece")


def piece_rect(kind, facts, x, y, turned):
    boxes = expected_boxes(kind, facts, x, y, turned)[0]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[0] + b[2] for b in boxes), max(b[1] + b[3] for b in boxes))


def check_plain_page(failures, page, pieces, facts_by_name, paper_h, words, what):
    """On plain paper: the ink of each piece in its gap half and out of the printable margin,
    each piece's number beside it, and the pieces of each kind in tape order, read from the top
    left (a higher top first, then the one further left)."""
    grow = GAP_MM / 2.0 - CLEAR_MM
    numbered = []
    zones = []
    for tape, kind, name, x, y, turned in pieces:
        rect = piece_rect(kind, facts_by_name[name], x, y, turned)
        zone = (rect[0] - grow, rect[1] - grow, rect[2] + grow, rect[3] + grow)
        zones.append(zone)
        numbered.append((tape, rect, zone))
    check_ink(failures, page, zones, what, PRINTABLE_MM)
    check_numbers(failures, words, numbered, paper_h, what)
    for kind in ("card", "seals"):
        placed = [(tape, piece_rect(k, facts_by_name[name], x, y, turned))
                  for tape, k, name, x, y, turned in pieces if k == kind]
        read = sorted(placed, key=lambda p: (-round(p[1][3], 2), round(p[1][0], 2)))
        failures.check([t for t, _ in read] == sorted(t for t, _ in placed),
                       f"{what}: the {kind} read in the order of tapes {[t for t, _ in read]}")


def render(pdf, count):
    base = pdf[:-4] + "-page"
    for old in glob.glob(base + "*.pgm"):
        os.remove(old)
    result = run(["pdftoppm", "-gray", "-aa", "no", "-aaVector", "no", "-r", str(DPI), pdf, base])
    if result.returncode != 0:
        raise RuntimeError("pdftoppm failed: " + result.stderr.decode("utf-8", "replace"))
    return [pagecheck.read_pgm(path, DPI) for path in sorted(glob.glob(base + "*.pgm"))]


def page_count(pdf):
    info = run(["pdfinfo", pdf]).stdout.decode("utf-8", "replace")
    m = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(m.group(1)) if m else 0


def check_titles(failures, pdf, facts_by_name, label):
    text = run(["pdftotext", "-enc", "UTF-8", pdf, "-"]).stdout.decode("utf-8", "replace")
    flat = re.sub(r"\s+", "", text)
    for name, facts in facts_by_name.items():
        for title in facts["titles"]:
            # The title is TeX: what prints is the text of its commands' arguments.
            printed = re.sub(r"\\([&%#$_])", r"\1", re.sub(r"\\[a-zA-Z]+\{([^}]*)\}", r"\1", title))
            failures.check(re.sub(r"\s+", "", printed) in flat,
                           f"{label}: the PDF's text lacks the title {title!r} of {os.path.basename(name)}")


def sheet(args, cwd, sheet_program):
    return run([sheet_program] + args, cwd=cwd)


# ---- The cases ----

def case_plain_examples(failures, env):
    """examples/*.DAT on A4 with fold marks: every piece, the titles, the pages."""
    work = os.path.join(env["work"], "plain")
    os.makedirs(work, exist_ok=True)
    files = sorted(glob.glob(os.path.join(env["source"], "examples", "*.DAT")))
    facts = {f: data_file_facts(f) for f in files}
    for out in ("examples.pdf", "examples.tex"):
        result = sheet(["--marks", "fold", "-o", out] + (["--tex"] if out.endswith(".tex") else []) + files,
                       work, env["sheet"])
        if not failures.check(result.returncode == 0, f"plain examples: quarn-sheet failed: {result.stderr!r}"):
            return
    pdf, tex = os.path.join(work, "examples.pdf"), os.path.join(work, "examples.tex")
    # Five tapes of these sizes take more than one A4 page even without gaps' room; four fit.
    failures.check(page_count(pdf) == 2, f"plain examples: {page_count(pdf)} pages, want 2")
    pages = measure_sheet(failures, pdf, tex, PAPER["a4"], facts, "plain examples")
    check_titles(failures, pdf, facts, "plain examples")
    # A crop mark and a fold mark, where the first card's corner and fold put them.
    tape, kind, name, x, y, turned = pieces_in_document(tex)[0][0]
    page = pages[0]
    paper_h = PAPER["a4"][1]
    w, h, list_h = CARD_BY_CASE[facts[name]["case"]]
    mark_y = paper_h - (y - 1.0)  # the vertical mark below the lower-left corner, 0.5 to 1.5 mm out
    failures.check(any(page.is_ink(int(page.px(x)) + dx, int(page.px(mark_y))) for dx in (-1, 0, 1)),
                   "plain examples: no crop mark below the first card's lower-left corner")
    fold = (x + h - list_h, paper_h - (y - 1.0)) if turned else (x - 1.0, paper_h - (y + list_h))
    failures.check(any(page.is_ink(int(page.px(fold[0])) + dx, int(page.px(fold[1])) + dy)
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
                   "plain examples: no fold mark at the first card's list area top")


def case_many_pages_letter(failures, env):
    """Nine copies of a normal-case tape on Letter: four a page, so three pages, all measured."""
    work = os.path.join(env["work"], "letter")
    os.makedirs(work, exist_ok=True)
    data = os.path.join(env["source"], "examples", "TAPE.DAT")
    facts = {data: data_file_facts(data)}
    for out, extra in (("nine.pdf", []), ("nine.tex", ["--tex"])):
        result = sheet(["--paper", "letter", "--copies", "9", "-o", out] + extra + [data], work, env["sheet"])
        if not failures.check(result.returncode == 0, f"letter: quarn-sheet failed: {result.stderr!r}"):
            return
    pdf = os.path.join(work, "nine.pdf")
    failures.check(page_count(pdf) == 3, f"letter: {page_count(pdf)} pages, want 3")
    info = run(["pdfinfo", pdf]).stdout.decode()
    failures.check("612 x 792" in info, "letter: the pages are not Letter size")
    measure_sheet(failures, pdf, os.path.join(work, "nine.tex"), PAPER["letter"], facts, "plain letter")


def case_templates(failures, env):
    """The bundled templates: each piece at its cell's centre, measured."""
    work = os.path.join(env["work"], "template")
    os.makedirs(work, exist_ok=True)
    files = sorted(glob.glob(os.path.join(env["source"], "examples", "*.DAT")))
    facts = {f: data_file_facts(f) for f in files}
    # a4-6up: cells of 105 x 99 from the top-left corner, two across, three down; with fold marks,
    # whose neighbours in the 3 mm between two cards must not meet.
    result = sheet(["--template", "a4-6up", "--marks", "fold", "-o", "cards.pdf"] + files, work, env["sheet"])
    if failures.check(result.returncode == 0, f"a4-6up: quarn-sheet failed: {result.stderr!r}"):
        pdf = os.path.join(work, "cards.pdf")
        failures.check(page_count(pdf) == 1, "a4-6up: want one page")
        page = render(pdf, 1)[0]
        cells, numbered = [], []
        for i, name in enumerate(files):
            w, h, _ = CARD_BY_CASE[facts[name]["case"]]
            column, row = i % 2, i // 2
            cell_x, cell_y = 105.0 * column, 297.0 - 99.0 * (row + 1)
            box = (cell_x + (105.0 - w) / 2, cell_y + (99.0 - h) / 2, w, h)
            check_box(failures, page, 297.0, box, f"a4-6up, cell {i + 1} ({os.path.basename(name)})")
            cell = (cell_x + CLEAR_MM, cell_y + CLEAR_MM, cell_x + 105.0 - CLEAR_MM, cell_y + 99.0 - CLEAR_MM)
            cells.append(cell)
            numbered.append((i + 1, (box[0], box[1], box[0] + w, box[1] + h), cell))
        check_ink(failures, page, cells, "a4-6up")
        check_numbers(failures, words_on_pages(pdf)[0], numbered, 297.0, "a4-6up")
        # The outlines of the cards in the outer cells lie where printers cannot print: each cell
        # named with the way out.
        err = result.stderr.decode("utf-8", "replace")
        failures.check("a4-6up.tpl:5: warning: card cell 1 (row 1, column 1): the outline of " in err and
                       "on pre-cut stock leave it out with --no-outline, or use a smaller card" in err,
                       f"a4-6up: no warning of the clipped outline: {err!r}")
    # letter-2x20 with seals that fit its 79.5 x 12.7 mm cells: side A then side B, row by row.
    small = os.path.join(work, "SMALL.DAT")
    with open(small, "wb") as f:
        f.write(b"*T\r\nSmall seal\r\n*\r\n*N\r\nB\r\n*P\r\n c 0\r\n w 79\r\n h 12\r\n*\r\n")
    result = sheet(["--template", "letter-2x20", "--copies", "21", "-o", "seals.pdf", small], work, env["sheet"])
    if failures.check(result.returncode == 0, f"letter-2x20: quarn-sheet failed: {result.stderr!r}"):
        pdf = os.path.join(work, "seals.pdf")
        failures.check(page_count(pdf) == 2, "letter-2x20: 42 labels in 40 cells want two pages")
        pages = render(pdf, 2)
        for cell in range(40):
            column, row = cell % 2, cell // 2
            x = 22.1 + 92.2 * column + (79.5 - 79.0) / 2
            y = 279.4 - 12.7 - 12.7 * (row + 1) + (12.7 - 12.0) / 2
            check_box(failures, pages[0], 279.4, (x, y, 79.0, 12.0), f"letter-2x20, cell {cell + 1}")
        check_box(failures, pages[1], 279.4, (22.35, 254.35, 79.0, 12.0), "letter-2x20, page 2, cell 1")
        cells = [(22.1 + 92.2 * column + CLEAR_MM, 279.4 - 12.7 - 12.7 * (row + 1) + CLEAR_MM,
                  22.1 + 92.2 * column + 79.5 - CLEAR_MM, 279.4 - 12.7 - 12.7 * row - CLEAR_MM)
                 for row in range(20) for column in range(2)]
        for number, page in enumerate(pages, 1):
            check_ink(failures, page, cells, f"letter-2x20, page {number}")
        text = run(["pdftotext", pdf, "-"]).stdout.decode("utf-8", "replace")
        failures.check(text.count("A : Small seal") == 21 and text.count("B : Small seal") == 21,
                       "letter-2x20: want 21 labels of each side in the text")


def case_errors(failures, env):
    """Refused data files are all named with the reason, and nothing is written."""
    work = os.path.join(env["work"], "errors")
    os.makedirs(os.path.join(work, "ADIR.DAT"), exist_ok=True)
    good = os.path.join(env["source"], "examples", "TAPE.DAT")
    for out in ("out.pdf", "out.tex"):
        if os.path.exists(os.path.join(work, out)):
            os.remove(os.path.join(work, out))
    for out, extra in (("out.pdf", []), ("out.tex", ["--tex"])):
        result = sheet(["-o", out] + extra + [good, "MISSING.DAT", good, "ADIR.DAT"], work, env["sheet"])
        err = result.stderr.decode("utf-8", "replace")
        failures.check(result.returncode == 1, f"errors: status {result.returncode}, want 1")
        failures.check("MISSING.DAT: error: cannot be opened: No such file or directory" in err,
                       f"errors: the missing file is not named with its reason: {err!r}")
        failures.check("ADIR.DAT: error: cannot be opened: it is a directory" in err,
                       f"errors: the directory is not named: {err!r}")
        failures.check(not os.path.exists(os.path.join(work, out)), f"errors: {out} was written")
        failures.check(os.listdir(work) == ["ADIR.DAT"], f"errors: files left behind: {os.listdir(work)}")
    # A seal larger than the template's cell.
    result = sheet(["--template", "letter-2x20", "-o", "out.pdf", good], work, env["sheet"])
    err = result.stderr.decode("utf-8", "replace")
    failures.check(result.returncode == 1 and
                   f"{good}: error: its seal label of 80.00 x 12.00 mm is larger than the template's cell of "
                   "79.50 x 12.70 mm" in err, f"errors: the too-large seal: {result.returncode} {err!r}")
    failures.check(not os.path.exists(os.path.join(work, "out.pdf")), "errors: out.pdf was written")
    # A TeX error in one tape's text names that tape, and nothing is written.
    broken = os.path.join(work, "BROKEN.DAT")
    with open(broken, "wb") as f:
        f.write(b"*T\r\nUnbalanced }\r\n*\r\n")
    result = sheet(["-o", "out.pdf", good, broken], work, env["sheet"])
    err = result.stderr.decode("utf-8", "replace")
    failures.check(result.returncode == 1 and "in Tape 2: the card of " in err and "BROKEN.DAT" in err,
                   f"errors: the TeX error does not name the tape: {result.returncode} {err!r}")
    failures.check(not os.path.exists(os.path.join(work, "out.pdf")), "errors: out.pdf was written after a TeX error")
    os.remove(broken)


def case_unsafe(failures, env):
    """A special in a tape's text stops the sheet before dvipdfmx, naming the file and its line;
    a TeX loop is stopped at the time limit; neither writes anything or leaves anything behind."""
    work = os.path.join(env["work"], "unsafe")
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp, exist_ok=True)
    good = os.path.join(env["source"], "examples", "TAPE.DAT")
    with open(os.path.join(work, "outside.txt"), "wb") as f:
        f.write(b"QUARNOUTSIDEWORD\n")
    outside = os.path.join(work, "outside.txt").encode().replace(b"/", b"^^2f")
    cases = (
        ("LEAK.DAT", b"*T\r\nTitle\r\n*\r\n#A\r\n\\csname special\\endcsname{pdf:fstream @x (" + outside +
         b")}\\special{pdf:put @catalog << /Leak @x >>}\r\n*\r\n", [], "LEAK.DAT:5: error: the document asks dvipdfmx for "
         "the TeX special \"pdf:fstream @x (", "a special"),
        ("LOOP.DAT", b"*T\r\n\\gdef\\x{\\x}\\x\r\n*\r\n", ["--tex-time-limit", "2"],
         "quarn-sheet: error: platex was stopped: it ran longer than 2 s, its time limit; nothing written", "a loop"),
    )
    for name, data, options, want, shows in cases:
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        result = run([env["sheet"], "-o", "out.pdf"] + options + [good, name], cwd=work,
                     env=dict(os.environ, TMPDIR=tmp))
        err = result.stderr.decode("utf-8", "replace")
        failures.check(result.returncode == 1 and want in err, f"unsafe: {shows}: {result.returncode} {err!r}")
        failures.check(not os.path.exists(os.path.join(work, "out.pdf")), f"unsafe: {shows}: out.pdf was written")
        failures.check(os.listdir(tmp) == [], f"unsafe: {shows}: left in TMPDIR: {os.listdir(tmp)}")
    # A harmless data file whose name is TeX: the sheet's document names it only in a comment.
    name = (b"a\n\\AtBeginDocument{\\special{pdf:fstream @x (" + outside +
            b")}\\special{pdf:put @catalog << ^^2fLeak @x >>}}\n%.DAT")
    with open(os.path.join(work.encode(), name), "wb") as f:
        f.write(b"*T\r\nTitle\r\n*\r\n")
    result = run([env["sheet"], "-o", "named.pdf", name], cwd=work.encode(), env=dict(os.environ, TMPDIR=tmp))
    pdf = os.path.join(work, "named.pdf")
    failures.check(result.returncode == 0 and os.path.exists(pdf) and b"QUARNOUTSIDEWORD" not in pdfsafety.inflated(pdf),
                   f"unsafe: a data file named as TeX: {result.returncode} {result.stderr!r}")


def case_no_active_content(failures, env):
    """No PDF that these cases made holds an action, annotation, attachment, form or script."""
    unsafe = pdfsafety.unsafe_pdfs(env["work"])
    failures.check(not unsafe, f"active content: {unsafe}")


def case_same_card_as_quarn(failures, env):
    """One tape alone is placed upright: its card's rules lie where quarn's own document has them."""
    work = os.path.join(env["work"], "same")
    os.makedirs(work, exist_ok=True)
    data = os.path.join(work, "TAPE.DAT")
    shutil.copy(os.path.join(env["source"], "examples", "TAPE.DAT"), data)
    if not failures.check(run([env["quarn"], "TAPE.DAT"], cwd=work).returncode == 0, "same: quarn failed"):
        return
    result = run(["platex", "-kanji=sjis", "-interaction=nonstopmode", "-halt-on-error", "TAPE.tex"], cwd=work,
                 env=dict(os.environ, guess_input_kanji_encoding="0"))
    if not failures.check(result.returncode == 0, "same: platex failed on quarn's document"):
        return
    run(["dvipdfmx", "-q", "-o", "TAPE.pdf", "TAPE.dvi"], cwd=work)
    quarn_page = render(os.path.join(work, "TAPE.pdf"), 1)[0]
    own = pagecheck.find_frame(quarn_page, 0, 60.0)
    for out, extra in (("one.pdf", []), ("one.tex", ["--tex"])):
        sheet(["-o", out] + extra + ["TAPE.DAT"], work, env["sheet"])
    sheet_page = render(os.path.join(work, "one.pdf"), 1)[0]
    tape, kind, name, x, y, turned = pieces_in_document(os.path.join(work, "one.tex"))[0][0]
    failures.check(kind == "card" and not turned, "same: the lone card is not upright")
    if not failures.check(own is not None, "same: no card frame in quarn's document"):
        return
    placed = check_box(failures, sheet_page, 297.0, (x, y, 102.0, 95.0), "same: the card on the sheet")
    if placed is None:
        return
    failures.check(close(own.width_mm, placed[2]) and close(own.height_mm, placed[3]),
                   "same: the card's size differs from quarn's")
    # Every rule across quarn's card lies at the same height on the sheet's card.
    for height in pagecheck.full_width_rules(quarn_page, own):
        got = rule_across(sheet_page, 297.0 - (y + height), x, x + 102.0)
        failures.check(got is not None and close(297.0 - got - y, height),
                       f"same: quarn's rule {height:.2f} mm up the card is not on the sheet's card")


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    env = {"sheet": os.path.abspath(sys.argv[1]), "quarn": os.path.abspath(sys.argv[2]),
           "source": os.path.abspath(sys.argv[3]), "work": os.path.abspath(sys.argv[4])}
    for tool, package in TOOLS:
        if shutil.which(tool) is None:
            print(f"{tool} not found (Debian package {package})")
            return 1 if os.environ.get("QUARN_REQUIRE_TYPESET") else SKIPPED
    if os.path.isdir(env["work"]):
        shutil.rmtree(env["work"])
    os.makedirs(env["work"])
    failures = Failures()
    for case in (case_plain_examples, case_many_pages_letter, case_templates, case_errors,
                 case_same_card_as_quarn, case_unsafe, case_no_active_content):
        before = len(failures.items)
        case(failures, env)
        print(f"{'ok  ' if len(failures.items) == before else 'FAIL'} {case.__doc__.splitlines()[0]}")
    for item in failures.items:
        print("  " + item)
    return 1 if failures.items else 0


if __name__ == "__main__":
    sys.exit(main())
