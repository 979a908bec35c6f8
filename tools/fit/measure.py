#!/usr/bin/env python3
r"""Measures quarn-check's typesetting findings against pLaTeX itself.

For every data file of a corpus (the examples, the golden cases, files made by a seeded
generator and a crafted set per finding), runs quarn and quarn-check, takes every text box out
of quarn's document, typesets each one on its own with pLaTeX (many boxes to a run) and reads
from TeX its natural width, height and depth, its errors and its missing characters. Then
prints, per finding type, how many of quarn-check's findings are right (true positives), wrong
(false positives) and missing (false negatives), how often the "too wide" verdict is right, and
how far the width model's estimate lies from TeX's width.

    cmake -B build && cmake --build build --target quarn quarn-check quarn-fit-probe
    python3 tools/fit/measure.py [--build build] [--generated 300] [--keep DIR] [--old-model]

--old-model measures the estimate of the half-em/one-em model that quarn-check used before its
width model (the "before" figures, with --build pointing at a build of that quarn-check); without
it the estimate is the width model's, through quarn-fit-probe. Takes about 15 s with 4 jobs.

What counts as true, box by box: "too wide" when TeX's \wd is more than the box; "seal+N.R."
when the seal title's and the N.R. mark's widths add up to more than the seal's text box; "too
tall" when \ht plus \dp is more than the box's height (the row pitch for tracks, per side);
"TeX error" when TeX reports an error for the text's own document line; "not as written" when
TeX reports a missing character or the PDF (dvipdfmx, pdftotext) shows other Japanese
characters than the text's Shift-JIS means. A box whose text stops TeX has no width or height.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import corpus  # noqa: E402

FONT_MAP = os.path.join(ROOT, "fonts", "quarn-ipaex.map")
SIZE_COMMANDS = ["\\tiny", "\\scriptsize", "\\footnotesize", "\\small", "\\normalsize",
                 "\\large", "\\Large", "\\LARGE", "\\huge", "\\Huge"]
OLD_POINTS = [5.0, 7.0, 8.0, 9.0, 10.0, 12.0, 14.4, 17.28, 20.74, 24.88]
PT_PER_MM = 72.27 / 25.4
# Log lines unbroken, so that a marker is never cut in two.
TEX_ENV = dict(os.environ, guess_input_kanji_encoding="0", max_print_line="100000", error_line="254",
               half_error_line="238")
BATCH = 200  # boxes to a run: a box that goes wrong costs a run of the boxes after it
HEAD = (b"\\documentstyle[a4j]{jarticle}\r\n\\pagestyle{empty}\r\n\\begin{document}\r\n"
        b"\\tracinglostchars=1\r\n\\linethickness{0.05mm}\r\n\\parindent=0mm\r\n\\setlength{\\unitlength}{1mm}\r\n")

PUT = re.compile(rb"^\t\\put\(([-0-9.]+),([-0-9.]+)\)\{\\makebox\(([-0-9.]+),([-0-9.]+)\)(\[[a-z]*\])?\{")


class Box:
    """One text box of quarn's document."""

    def __init__(self, doc, ident, size, line, width, height, text):
        self.doc = doc          # the data file's index
        self.ident = ident      # title1, title2, A3, B12, sealA, nrA, sealB, nrB, data:D ...
        self.size = size        # size code in force, 4 when none was set
        self.line = line        # the document's line as quarn wrote it (no line end)
        self.width = width      # mm
        self.height = height
        self.text = text
        self.errors = []        # TeX's error messages
        self.missing = 0        # characters TeX found no glyph for
        self.misprinted = False # the PDF shows other characters than the text means
        self.wd = self.ht = self.dp = None  # points


def size_code(line):
    command = line.strip()
    return SIZE_COMMANDS.index(command.decode("latin-1")) if command.decode("latin-1") in SIZE_COMMANDS else None


def parse_document(doc, tex):
    """The text boxes of one document, each named for what it holds."""
    boxes = []
    size = 4
    section = None
    title_boxes = []
    track = {"A": 0, "B": 0}
    seal_count = 0
    for raw in tex.split(b"\r\n"):
        if raw.startswith(b"\\begin{picture}") and section is not None:
            section = "seal"
            size = 4
        if raw.startswith(b"\t%"):
            comment = raw[2:].lstrip(b"%")
            if comment.startswith("各種データ欄".encode("shift_jis")):
                section = "data"
            elif comment.startswith("アルバム名".encode("shift_jis")):
                section = "title"
            elif comment.startswith("Ａ面".encode("shift_jis")):
                section = "A"
            elif comment.startswith("Ｂ面".encode("shift_jis")):
                section = "B"
            continue
        if section is None and raw.startswith(b"\\begin{picture}"):
            section = "card"
        code = size_code(raw) if raw.startswith(b"\t") else None
        if code is not None:
            size = code
            continue
        m = PUT.match(raw)
        if not m or not raw.endswith(b"}}"):
            continue
        text = raw[m.end():-2]
        width, height = float(m.group(3)), float(m.group(4))
        if section == "data":
            ident = "data:" + {b"DATE": "D", b"BIAS": "I", b"DOLBY": "N", b"SOURCE": "S"}[text.split(b" ")[0]]
        elif section == "title":
            title_boxes.append(len(boxes))
            ident = "title"
        elif section in ("A", "B"):
            if width == 5:
                continue  # the side's letter
            if size == 0 and text == b"1.06":
                continue  # the version stamp
            track[section] += 1
            ident = "%s%d" % (section, track[section])
        elif section == "seal":
            ident = ["sealA", "nrA", "sealB", "nrB"][seal_count]
            seal_count += 1
        else:
            continue
        boxes.append(Box(doc, ident, size, raw, width, height, text))
    # Two title lines: the second is written first.
    if len(title_boxes) == 2:
        boxes[title_boxes[0]].ident, boxes[title_boxes[1]].ident = "title2", "title1"
    elif len(title_boxes) == 1:
        boxes[title_boxes[0]].ident = "title1"
    return boxes


# ---- typesetting

def box_source(index, box):
    size = SIZE_COMMANDS[box.size].encode()
    return (b"\\message{QB %d}%%\r\n\\setbox2\\hbox{\\begin{picture}(0,0)(0,0)" % index + size + b"\r\n" +
            box.line + b"\r\n\\end{picture}}%\r\n{" + size + b"\\setbox0\\hbox{" + box.text +
            b"}\\message{QW %d \\the\\wd0/\\the\\ht0/\\the\\dp0}\\shipout\\vbox{\\hbox{QPAGE%d}\\copy0}}%%\r\n"
            b"\\message{QE %d}%%\r\n" % (index, index, index))


def printed_pages(work, name):
    """The text of each page of the run's document as the PDF has it, by box: what is printed."""
    # Through quarn's font map, as quarn-pdf and quarn-sheet print: the map decides which glyphs print.
    subprocess.run(["dvipdfmx", "-q", "-f", FONT_MAP, name + ".dvi"], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["pdftotext", "-enc", "UTF-8", name + ".pdf", name + ".txt"], cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = {}
    try:
        with open(os.path.join(work, name + ".txt"), encoding="utf-8", errors="replace") as f:
            text = f.read()
    except FileNotFoundError:
        return pages
    for page in text.split("\f"):
        m = re.search(r"QPAGE(\d+)", page)
        if m:
            pages[int(m.group(1))] = page[m.end():]
    return pages


# What the OT1 fonts make of plain ASCII (ligatures, dashes, quotes, and the glyphs that stand at
# the places of '<', '>' and '|'; the bare accents \^{} and \~{} and the symbol font's backslash,
# which pdftotext reads as spacing accents and a set minus) the PDF's text does not show reliably:
# the comparison is of the Japanese characters, those from U+0100 up, less these.
TYPOGRAPHIC = set("\u2013\u2014\u201c\u201d\u2018\u2019\ufb00\ufb01\ufb02\ufb03\ufb04\u02c6\u02dc\u2216")
# Code points that Shift-JIS decoders and the PDF's font disagree on for one character.
SAME_CHARACTER = {"\uff5e": "\u301c", "\u2225": "\u2016", "\uff0d": "\u2212", "\uffe0": "\u00a2",
                  "\uffe1": "\u00a3", "\uffe2": "\u00ac"}


def meant_characters(text):
    """The characters beyond ASCII that a text means, as the user typed them in Shift-JIS."""
    meant, pos = [], 0
    while pos < len(text):
        b = text[pos]
        if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and pos + 1 < len(text) and \
                (0x40 <= text[pos + 1] <= 0x7E or 0x80 <= text[pos + 1] <= 0xFC):
            meant.append(text[pos:pos + 2].decode("cp932", "replace"))
            pos += 2
            continue
        if b >= 0x80:
            meant.append(bytes([b]).decode("cp932", "replace"))
        pos += 1
    return sorted(SAME_CHARACTER.get(c, c) for c in meant if ord(c) >= 0x100 and not c.isspace() and c not in TYPOGRAPHIC)


def printed_characters(page):
    return sorted(SAME_CHARACTER.get(c, c) for c in page if ord(c) >= 0x100 and not c.isspace() and c not in TYPOGRAPHIC)


def run_tex(source, work, name):
    path = os.path.join(work, name + ".tex")
    with open(path, "wb") as f:
        f.write(HEAD + source + b"\\end{document}\r\n")
    subprocess.run(["platex", "-kanji=sjis", "-no-shell-escape", "-interaction=batchmode", name + ".tex"],
                   cwd=work, env=TEX_ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    try:
        with open(os.path.join(work, name + ".log"), "rb") as f:
            return f.read().decode("latin-1")
    except FileNotFoundError:
        return ""


def parse_log(log):
    """Events in log order: ('B'|'E', i), ('W', i, wd, ht, dp), ('!', text), ('M', text)."""
    events = []
    # TeX breaks long log lines at 79 columns; the markers are short enough not to be cut.
    for m in re.finditer(r"QB (\d+)|QE (\d+)|QW (\d+) ([-0-9.]+)pt/([-0-9.]+)pt/([-0-9.]+)pt|"
                         r"(?m:^! (.*)$)|(Missing character: There is no)", log):
        if m.group(1):
            events.append(("B", int(m.group(1))))
        elif m.group(2):
            events.append(("E", int(m.group(2))))
        elif m.group(3):
            events.append(("W", int(m.group(3)), float(m.group(4)), float(m.group(5)), float(m.group(6))))
        elif m.group(7) is not None:
            events.append(("!", m.group(7)))
        else:
            events.append(("M",))
    return events


def typeset_alone(box, work, name):
    size = SIZE_COMMANDS[box.size].encode()
    source = b"\\begin{picture}(100,100)(0,0)\r\n\t" + size + b"\r\n" + box.line + b"\r\n\\end{picture}\r\n"
    log = run_tex(source, work, name)
    box.errors = [e[1] for e in parse_log(log) if e[0] == "!"]
    box.missing = sum(1 for e in parse_log(log) if e[0] == "M")
    if not log:
        box.errors = ["no log"]


def typeset_chunk(boxes, work, tag):
    """Typesets boxes in batches; a box that goes wrong is typeset again alone."""
    start = 0
    run = 0
    while start < len(boxes):
        run += 1
        end = min(len(boxes), start + BATCH)
        source = b"".join(box_source(i, boxes[i]) for i in range(start, end))
        events = parse_log(run_tex(source, work, "%s_%d" % (tag, run)))
        pages = printed_pages(work, "%s_%d" % (tag, run))
        current = None
        state = {}
        bad = None
        for e in events:
            if e[0] == "B":
                if current is not None or e[1] != (start if not state else max(state) + 1):
                    bad = current if current is not None else e[1]
                    break
                current = e[1]
                state[current] = {"w": None, "m": 0}
            elif e[0] == "E":
                if current != e[1] or state[current]["w"] is None:
                    bad = current if current is not None else e[1]
                    break
                current = None
            elif e[0] == "W":
                if current != e[1]:
                    bad = current if current is not None else e[1]
                    break
                state[current]["w"] = e[2:]
            elif e[0] == "!":
                bad = current if current is not None else (max(state) + 1 if state else start)
                break
            elif e[0] == "M" and current is not None:
                state[current]["m"] += 1
        if bad is None and (not state or max(state) != end - 1 or current is not None):
            bad = current if current is not None else (max(state) + 1 if state else start)
        done = bad if bad is not None else end
        for i in range(start, done):
            box = boxes[i]
            box.wd, box.ht, box.dp = state[i]["w"]
            box.missing = state[i]["m"] // 2  # typeset twice: in its picture, and measured
            box.misprinted = box.missing > 0 or printed_characters(pages.get(i, "")) != meant_characters(box.text)
        if bad is None:
            start = end
            continue
        box = boxes[bad]
        typeset_alone(box, work, "%s_alone" % tag)
        if not box.errors:
            # Nothing wrong on its own: measure it on its own too.
            events = parse_log(run_tex(box_source(bad, box), work, "%s_measure" % tag))
            for e in events:
                if e[0] == "W":
                    box.wd, box.ht, box.dp = e[2:]
        start = bad + 1


def typeset_all(boxes, jobs):
    chunks = [boxes[i::jobs] for i in range(jobs)]
    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            list(pool.map(lambda a: typeset_chunk(a[1], work, "c%d" % a[0]), enumerate(chunks)))


# ---- quarn-check's findings

WHAT = re.compile(r"^(title line [12]|side [AB] track \d+|the seal title|recording date|tape bias|noise reduction|"
                  r"source|the DATE field|the BIAS field|the DOLBY field|the SOURCE field|the side [AB] list|"
                  r"the album title|the seal label|the seal width|the seal height)\b")
UNIT_OF_WHAT = {"title line 1": "title1", "title line 2": "title2", "the seal title": "sealA",
                "recording date": "data:D", "tape bias": "data:I", "noise reduction": "data:N", "source": "data:S",
                "the DATE field": "data:D", "the BIAS field": "data:I", "the DOLBY field": "data:N",
                "the SOURCE field": "data:S", "the album title": "title1", "the seal label": "sealA",
                "the seal width": "sealA", "the seal height": "sealA"}


def unit_of(what):
    if what.startswith("side "):
        m = re.match(r"side ([AB]) (?:track (\d+)|list)", what)
        return m.group(1) + (m.group(2) or "list")
    return UNIT_OF_WHAT[what]


def finding_type(message):
    if "mm tall at" in message:
        return "too tall"
    if "N.R. mark" in message:
        return "seal+N.R."
    if "too wide" in message:
        return "too wide"
    if ("half-width katakana" in message or "outside JIS X 0208" in message or "invalid Shift-JIS" in message
            or "no glyph" in message or "prints nothing" in message):
        return "not as written"
    if ("LaTeX stops" in message or "braces do not balance" in message or "starts math mode" in message
            or "stops with an error" in message):
        return "TeX error"
    return None


def read_findings(output):
    found = []
    for raw in output.split(b"\n"):
        m = re.match(rb"^.*?:(\d+): warning: (.*)$", raw)
        if not m:
            continue
        message = m.group(2).decode("shift_jis", "replace")
        kind = finding_type(message)
        what = WHAT.match(message)
        if kind is None or what is None:
            continue
        found.append((kind, unit_of(what.group(1)), message))
    return found


# ---- the comparison

def old_estimate_mm(text, size):
    """The half-em/one-em model that quarn-check used before its width model."""
    ems, pos, n = 0.0, 0, len(text)
    while pos < n:
        b = text[pos]
        if (0x81 <= b <= 0x9F or b >= 0xE0) and pos + 1 < n:
            ems += 1.0
            pos += 2
            continue
        if b == 0x5C and pos + 1 < n:
            nxt = text[pos + 1]
            if nxt == 0x2C:
                ems += 1.0 / 6.0
                pos += 2
            elif chr(nxt).isalpha() and nxt < 0x80:
                pos += 1
                while pos < n and text[pos] < 0x80 and chr(text[pos]).isalpha():
                    pos += 1
            elif nxt == 0x5C:
                pos += 2
            else:
                pos += 1
            continue
        if b not in (0x7B, 0x7D):
            ems += 0.5
        pos += 1
    return ems * OLD_POINTS[size] * 0.3515


def probe_path(build):
    return os.path.join(build, "tools", "fit", "quarn-fit-probe")


def probe_estimates(boxes, build):
    lines = b"".join(b"%d\t" % b.size + b.text + b"\n" for b in boxes)
    out = subprocess.run([probe_path(build)], input=lines, capture_output=True, check=True).stdout
    result = []
    for row in out.decode().splitlines():
        w, h, d, unknown = row.split()
        result.append((float(w) / PT_PER_MM, unknown == "1"))
    return result


def percent(part, whole):
    return "%.1f %%" % (100.0 * part / whole) if whole else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--generated", type=int, default=300)
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", help="write the corpus into this folder and keep it")
    parser.add_argument("--old-model", action="store_true")
    parser.add_argument("--show", type=int, default=8, help="wrong verdicts to show per type")
    parser.add_argument("--worst", type=int, default=0, help="texts with the largest estimate errors to show")
    args = parser.parse_args()

    tools = ["quarn", "quarn-check"] + ([] if args.old_model else ["quarn-fit-probe"])
    paths = [os.path.join(args.build, t) for t in tools[:2]] + ([] if args.old_model else [probe_path(args.build)])
    missing = [t for t, path in zip(tools, paths) if not os.path.exists(path)]
    if missing:
        sys.exit("measure.py: %s not built: cmake --build %s --target %s" % (", ".join(missing), args.build,
                                                                           " ".join(tools)))
    scratch = args.keep or tempfile.mkdtemp(prefix="quarn-fit-")
    os.makedirs(scratch, exist_ok=True)
    files = corpus.write_corpus(scratch, ROOT, args.generated, args.seed)
    docs, boxes, findings = [], [], []
    for index, path in enumerate(files):
        run = subprocess.run([os.path.join(args.build, "quarn"), os.path.basename(path)], cwd=os.path.dirname(path),
                             capture_output=True)
        tex_path = os.path.splitext(path)[0] + ".tex"
        if run.returncode != 0 or not os.path.exists(tex_path):
            print("quarn failed on %s" % path, file=sys.stderr)
            continue
        with open(tex_path, "rb") as f:
            tex = f.read()
        check = subprocess.run([os.path.join(args.build, "quarn-check"), path], capture_output=True)
        docs.append(path)
        boxes.extend(parse_document(len(docs) - 1, tex))
        findings.append(read_findings(check.stdout))
    typeset_all(boxes, args.jobs)

    by_doc = {}
    for box in boxes:
        by_doc.setdefault(box.doc, {})[box.ident] = box
    pt = PT_PER_MM
    counts = {}

    def tally(kind, predicted, actual, doc, unit, note=""):
        c = counts.setdefault(kind, {"tp": 0, "fp": 0, "fn": 0, "tn": 0, "wrong": []})
        key = ("tp" if actual else "fp") if predicted else ("fn" if actual else "tn")
        c[key] += 1
        if key in ("fp", "fn"):
            c["wrong"].append("%s %s %s %s" % (key.upper(), os.path.basename(docs[doc]), unit, note))

    for doc in range(len(docs)):
        units = by_doc.get(doc, {})
        said = {}
        for kind, unit, message in findings[doc]:
            said.setdefault(kind, set()).add(unit)
        # Too wide: every box the checker answers for.
        for ident, box in units.items():
            if ident.startswith("nr") or ident == "sealB" or box.errors or box.wd is None:
                continue
            actual = box.wd > box.width * pt
            if ident == "sealA" and "sealB" in units and units["sealB"].wd is not None:
                actual = actual or units["sealB"].wd > units["sealB"].width * pt
            tally("too wide", ident in said.get("too wide", set()), actual, doc, ident,
                  "%.2f mm in %.2f mm" % (box.wd / pt, box.width))
        # TeX errors and missing characters: each printed text, in the box that holds it alone. The
        # N.R. text is on the seals alone on a case without a data band; the seal title holds the
        # title lines, whose findings answer for it too.
        own = dict(units)
        if "data:N" not in own and "nrA" in own:
            own["data:N"] = own["nrA"]
        for ident, box in own.items():
            if ident in ("sealB", "nrA", "nrB"):
                continue
            errors = said.get("TeX error", set())
            predicted = ident in errors or (ident == "sealA" and bool(errors & {"title1", "title2"}))
            tally("TeX error", predicted, bool(box.errors), doc, ident, (box.errors[0] if box.errors else ""))
            if ident == "sealA":
                continue
            if not box.errors:  # what a text that stops TeX prints is beside the point
                tally("not as written", ident in said.get("not as written", set()), box.misprinted, doc, ident,
                      box.text.decode("cp932", "replace"))
        # The seal title and the N.R. mark in one box.
        seal, nr = units.get("sealA"), units.get("nrA")
        if seal and nr and seal.wd is not None and nr.wd is not None and not seal.errors and not nr.errors:
            actual = nr.wd > 0 and seal.wd + nr.wd > seal.width * pt
            # A seal title too wide on its own runs into the mark too: its finding covers both.
            predicted = "sealA" in said.get("seal+N.R.", set()) or "sealA" in said.get("too wide", set())
            tally("seal+N.R.", predicted, actual, doc, "seal", "%.2f + %.2f mm in %.2f mm" % (seal.wd / pt, nr.wd / pt, seal.width))
        # Too tall: the lists, the title lines, the seal title.
        tall = said.get("too tall", set())
        for side in "AB":
            rows = [b for i, b in units.items() if re.match(side + r"\d+$", i) and b.wd is not None and not b.errors]
            if not rows:
                continue
            actual = any(b.ht + b.dp > b.height * pt for b in rows)
            predicted = side + "list" in tall or any(b.ident in tall for b in rows)
            tallest = max(rows, key=lambda b: b.ht + b.dp)
            tally("too tall", predicted, actual, doc, side + " list",
                  "%.2f mm in %.2f mm" % ((tallest.ht + tallest.dp) / pt, tallest.height))
        for ident in ("title1", "title2", "sealA"):
            box = units.get(ident)
            if box is None or box.wd is None or box.errors or not box.text:
                continue
            actual = box.ht + box.dp > box.height * pt
            tally("too tall", ident in tall, actual, doc, ident,
                  "%.2f mm in %.2f mm" % ((box.ht + box.dp) / pt, box.height))

    print("corpus: %d data files (%s), %d text boxes typeset, %d with a TeX error" % (
        len(docs), corpus.describe(files), len(boxes), sum(1 for b in boxes if b.errors)))
    print()
    print("%-18s %6s %6s %6s %8s %10s" % ("finding", "TP", "FP", "FN", "TN", "right"))
    for kind in ("too wide", "seal+N.R.", "too tall", "TeX error", "not as written"):
        c = counts.get(kind, {"tp": 0, "fp": 0, "fn": 0, "tn": 0})
        total = c["tp"] + c["fp"] + c["fn"] + c["tn"]
        print("%-18s %6d %6d %6d %8d %10s" % (kind, c["tp"], c["fp"], c["fn"], c["tn"],
                                            percent(c["tp"] + c["tn"], total)))
    # The estimate against TeX's width.
    measured = [b for b in boxes if b.wd is not None and not b.errors and b.wd > 0.5 and not b.ident.startswith("nr")]
    left_out = 0
    if args.old_model:
        estimates = [old_estimate_mm(b.text, b.size) for b in measured]
        model = "half-em/one-em model"
    else:
        # A text whose extent the model says it cannot know (a formula) is no miss of its estimate.
        probed = probe_estimates(measured, args.build)
        left_out = sum(1 for _, unknown in probed if unknown)
        measured = [b for b, (_, unknown) in zip(measured, probed) if not unknown]
        estimates = [e for e, unknown in probed if not unknown]
        model = "width model"
    pairs = sorted((((e - b.wd / pt) / (b.wd / pt), b) for e, b in zip(estimates, measured)), key=lambda p: p[0])
    errors = [e for e, _ in pairs]
    absolute = sorted(abs(e) for e in errors)
    n = len(errors)
    print()
    print("estimate (%s) against TeX's width, %d texts%s:" % (
        model, n, ", %d with a formula it does not measure left out" % left_out if left_out else ""))
    for limit in (0.005, 0.01, 0.03, 0.05, 0.10, 0.20):
        within = sum(1 for a in absolute if a <= limit)
        print("  within +-%4.1f %%: %7.2f %% (%d of %d)" % (100 * limit, 100.0 * within / n, within, n))
    print("  median %+.2f %%, 5th percentile %+.2f %%, 95th percentile %+.2f %%, worst %+.1f %% / %+.1f %%" % (
        100 * errors[n // 2], 100 * errors[n // 20], 100 * errors[n * 19 // 20], 100 * errors[0], 100 * errors[-1]))
    for e, b in sorted(pairs, key=lambda p: -abs(p[0]))[:args.worst]:
        print("  %+6.1f %% size %d %s %s: %s" % (100 * e, b.size, os.path.basename(docs[b.doc]), b.ident,
                                               b.text.decode("shift_jis", "replace")))
    for kind in ("too wide", "seal+N.R.", "too tall", "TeX error", "not as written"):
        wrong = counts.get(kind, {}).get("wrong", [])
        for line in wrong[:args.show]:
            print("  %s: %s" % (kind, line))
        if len(wrong) > args.show:
            print("  %s: ... %d more" % (kind, len(wrong) - args.show))
    if not args.keep:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
