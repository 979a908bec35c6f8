#!/usr/bin/env python3
"""Proves the print path on the real tools: quarn's documents typeset with pLaTeX and dvipdfmx,
rendered with pdftoppm and measured, and their text read back with pdftotext.

  typeset_test.py documents QUARN SOURCE_DIR WORK_DIR
      every examples/*.DAT, examples/*.dat, tests/golden/*.dat and tests/typeset/cases/*.dat,
      and examples/TAPE.DAT under a directory with a Japanese name and a blank
  typeset_test.py script QUARN SOURCE_DIR WORK_DIR QUARN_PDF
      quarn-pdf: a name with blanks, --png, its error messages, --calibrate

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when the tools are missing;
with QUARN_REQUIRE_TYPESET set (as in CI) missing tools are a failure instead.
"""

import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pagecheck  # noqa: E402
import pdfsafety  # noqa: E402
import pdftext  # noqa: E402

SKIPPED = 77
DPI = 600
TOLERANCE_MM = 0.3
MIN_INK_PIXELS = 20  # a full stop at 600 dpi has more; specks of a rule's edge have fewer

TOOLS = [
    ("platex", "texlive-lang-japanese"),
    ("dvipdfmx", "texlive-binaries (comes with texlive-lang-japanese)"),
    ("kpsewhich", "texlive-binaries (comes with texlive-lang-japanese)"),
    ("pdftoppm", "poppler-utils"),
    ("pdfinfo", "poppler-utils"),
    ("pdffonts", "poppler-utils"),
    ("pdftotext", "poppler-utils"),
]

# quarn's documents are Shift-JIS. pLaTeX on e-upTeX (TeX Live 2023 on) guesses every file's
# encoding and lets a wrong guess win over -kanji=sjis: the variable turns the guess off, and
# older pLaTeX ignores it. A data file's texts are TeX, so no text may run a program or read a
# file from outside the working directory.
PLATEX_ENVIRONMENT = {"guess_input_kanji_encoding": "0", "openin_any": "p"}
PLATEX_OPTIONS = ["-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error"]
FONT_MAP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fonts",
                        "quarn-ipaex.map")
# dvipdfmx's words for a glyph that it could not find in the font: the page shows a box or
# nothing there.
UNMAPPED_GLYPH = re.compile(r"dvipdfmx:warning: (No character mapping available|Unable to map CID.*)")
# Where a directory name holds Shift-JIS and a blank, and quarn writes the path into the
# document's header comment.
JAPANESE_DIRECTORY = "\u30ab\u30bb\u30c3\u30c8 1985"  # カセット 1985


def sjis(text):
    return text.encode("shift_jis")


CARD_WIDTH_MM = 102.0
CARD_HEIGHT_BY_CASE = {
    sjis("ノーマルケース"): (95.0, "normal case"),
    sjis("スリムケース(データ欄あり)"): (91.0, "slim case with data band"),
    sjis("スリムケース(データ欄なし)"): (75.0, "slim case without data band"),
}
TITLE_COMMENT = b"\t%" + sjis("アルバム名")
SIDE_LETTERS = {sjis("Ａ"): "A", sjis("Ｂ"): "B"}
PICTURE_BEGIN = re.compile(rb"\\begin\{picture\}\(([-\d.]+),([-\d.]+)\)\(0,0\)$")
PUT_MAKEBOX = re.compile(
    rb"\t\\put\(([-\d.]+),([-\d.]+)\)\{\\makebox\(([-\d.]+),([-\d.]+)\)(?:\[[a-z]*\])?\{(.*)\}\}$")


def run(cmd, cwd=None, env=None):
    return subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def missing_tool():
    for tool, package in TOOLS:
        if shutil.which(tool) is None:
            return f"{tool} not found (Debian package {package})"
    return None


def close(value, want):
    return abs(value - want) <= TOLERANCE_MM


def platex_knows_guessing():
    """Whether this pLaTeX guesses input encodings (TeX Live 2023 on): only then can turning the
    guess on garble a document."""
    return b"guess-input-enc" in run(["platex", "-help"]).stdout


def typeset(directory, tex_name, magnification=None, guess=False, kanji="sjis", font_map=FONT_MAP):
    """platex and dvipdfmx on tex_name in directory: the PDF's path (None on failure), the
    problems seen and dvipdfmx's warnings about glyphs it could not map."""
    env = dict(os.environ, **PLATEX_ENVIRONMENT)
    if guess:
        del env["guess_input_kanji_encoding"]
    result = run(["platex", f"-kanji={kanji}"] + PLATEX_OPTIONS + [tex_name], cwd=directory,
                 env=env)
    stem = tex_name[:-4]
    log_path = os.path.join(directory, stem + ".log")
    errors = []
    if os.path.exists(log_path):
        with open(log_path, "rb") as f:
            errors = [line for line in f.read().splitlines() if line.startswith(b"!")]
    problems = []
    if result.returncode != 0:
        problems.append(f"platex exited with status {result.returncode}")
    if errors:
        problems.append("platex error: " + errors[0].decode("ascii", "replace"))
    if problems:
        return None, problems, []
    pdf = stem + (".pdf" if magnification is None else "-scaled.pdf")
    cmd = ["dvipdfmx", "-f", font_map, "-o", pdf]
    if magnification is not None:
        cmd += ["-m", str(magnification)]
    result = run(cmd + [stem + ".dvi"], cwd=directory)
    output = result.stderr.decode("utf-8", "replace")
    if result.returncode != 0:
        return None, ["dvipdfmx failed: " + output.strip()], []
    unmapped = [m.group(1) for m in UNMAPPED_GLYPH.finditer(output)]
    return os.path.join(directory, pdf), [], unmapped


def pdf_text(pdf):
    result = run(["pdftotext", "-enc", "UTF-8", pdf, "-"])
    if result.returncode != 0:
        raise RuntimeError("pdftotext failed: " + result.stderr.decode("utf-8", "replace"))
    return result.stdout.decode("utf-8", "replace")


def check_text(pdf, data, unmapped):
    """Problems of the PDF's text against the data file, and a summary: the characters pTeX
    cannot print and dvipdfmx's unmapped glyphs, per document. Unmapped glyphs in a document
    whose texts pTeX can print in full are a fault: a box stands where a character should be."""
    problems, unprintable = pdftext.text_problems(pdf_text(pdf), data)
    notes = []
    if unprintable:
        notes.append("not checked, pTeX may not print them: " + "".join(unprintable))
    counts = {w: unmapped.count(w) for w in unmapped}
    notes.append("unmapped glyphs: " + ("; ".join(f"{n} x {w}" for w, n in counts.items())
                                        if unmapped else "none"))
    if unmapped:
        if not unprintable:
            problems.append(f"dvipdfmx could not map {len(unmapped)} glyph(s) of characters "
                            f"pTeX prints: {'; '.join(counts)}")
    return problems, ", ".join(notes)


def pdf_problems(pdf):
    """One page, every font embedded, and a CID-keyed (Japanese) one among them."""
    problems = []
    info = run(["pdfinfo", pdf]).stdout.decode("utf-8", "replace")
    pages = re.search(r"^Pages:\s+(\d+)", info, re.M)
    if not pages or pages.group(1) != "1":
        problems.append(f"the PDF has {pages.group(1) if pages else 'no'} pages, want 1")
    rows = run(["pdffonts", pdf]).stdout.decode("utf-8", "replace").splitlines()[2:]
    fonts = [row.split() for row in rows if row.strip()]
    # Columns from the right: object number and generation, uni, sub, emb, encoding.
    unembedded = [f[0] for f in fonts if f[-5] != "yes"]
    japanese = [f[0] for f in fonts if f[1] == "CID" and f[-5] == "yes"]
    if unembedded:
        problems.append("fonts not embedded: " + ", ".join(unembedded) +
                        " (run kanji-config-updmap-sys ipaex as root)")
    if not japanese:
        problems.append("no embedded Japanese (CID) font")
    return problems


def render(pdf, dpi=DPI):
    base = pdf[:-4] + "-render"
    result = run(["pdftoppm", "-gray", "-aa", "no", "-aaVector", "no", "-r", str(dpi),
                  "-singlefile", pdf, base])
    if result.returncode != 0:
        raise RuntimeError("pdftoppm failed: " + result.stderr.decode("utf-8", "replace"))
    try:
        return pagecheck.read_pgm(base + ".pgm", dpi)
    finally:
        os.remove(base + ".pgm")


def read_document(tex):
    """What the document asks LaTeX to draw: the case, both picture sizes, the title and letter
    boxes of the card."""
    lines = tex.split(b"\r\n")
    doc = {"case": lines[7][2:] if len(lines) > 7 and lines[7].startswith(b"% ") else None,
           "pictures": [], "titles": [], "letters": []}
    in_title = False
    for line in lines:
        begin = PICTURE_BEGIN.match(line)
        if begin:
            doc["pictures"].append((float(begin.group(1)), float(begin.group(2))))
            continue
        if len(doc["pictures"]) != 1:
            continue  # only the card picture's boxes are looked at
        if line == TITLE_COMMENT:
            in_title = True
            continue
        if line == b"\t%":
            in_title = False
        box = PUT_MAKEBOX.match(line)
        if not box:
            continue
        rect = tuple(float(box.group(i)) for i in range(1, 5))
        if in_title:
            doc["titles"].append((rect, box.group(5)))
        elif box.group(5) in SIDE_LETTERS:
            doc["letters"].append((rect, SIDE_LETTERS[box.group(5)]))
    return doc


def check_label_page(page, tex):
    """Problems of the rendered page against the document, and a summary of what was measured."""
    doc = read_document(tex)
    problems, notes = [], []
    if doc["case"] not in CARD_HEIGHT_BY_CASE:
        return [f"unknown case name in the document header: {doc['case']!r}"], ""
    want_height, case = CARD_HEIGHT_BY_CASE[doc["case"]]
    if len(doc["pictures"]) != 2:
        return [f"the document has {len(doc['pictures'])} pictures, want 2"], ""
    if doc["pictures"][0] != (CARD_WIDTH_MM, want_height):
        problems.append(f"the card picture is declared {doc['pictures'][0]}, "
                        f"want {CARD_WIDTH_MM} x {want_height} for the {case}")

    card = pagecheck.find_frame(page, 0, 60.0)
    if card is None:
        return problems + ["no card outline found on the page"], ""
    if not (close(card.width_mm, CARD_WIDTH_MM) and close(card.height_mm, want_height)):
        problems.append(f"card outline {card.width_mm:.2f} x {card.height_mm:.2f} mm, "
                        f"want {CARD_WIDTH_MM:.0f} x {want_height:.0f} ({case}) within {TOLERANCE_MM}")
    notes.append(f"card {card.width_mm:.2f} x {card.height_mm:.2f} ({case})")

    seal_width, picture_height = doc["pictures"][1]
    seal_height = (picture_height - 2.0) / 2.0
    if min(seal_width, seal_height) < 3.0:
        notes.append(f"seal {seal_width} x {seal_height} too small to measure")
    else:
        side = max(2.0, 0.5 * min(seal_width, seal_height))
        y_from = card.outer[3]
        for label in ("A", "B"):
            seal = pagecheck.find_frame(page, y_from, side)
            if seal is None:
                problems.append(f"no frame found for the side {label} seal")
                break
            if not (close(seal.width_mm, seal_width) and close(seal.height_mm, seal_height)):
                problems.append(f"side {label} seal {seal.width_mm:.2f} x {seal.height_mm:.2f} mm, "
                                f"want {seal_width:.2f} x {seal_height:.2f} within {TOLERANCE_MM}")
            notes.append(f"seal {label} {seal.width_mm:.2f} x {seal.height_mm:.2f}")
            y_from = seal.outer[3]

    for rect, letter in doc["letters"]:
        if pagecheck.ink_in_box(card, *rect) < MIN_INK_PIXELS:
            problems.append(f"no ink in the box of the side letter {letter}")
    if sorted(letter for _, letter in doc["letters"]) != ["A", "B"]:
        problems.append("the document lacks a side letter box")
    inked_titles = 0
    for rect, text in doc["titles"]:
        if text.strip():
            inked_titles += 1
            if pagecheck.ink_in_box(card, *rect) < MIN_INK_PIXELS:
                problems.append(f"no ink in the title box at y = {rect[1]:.2f} mm")
    notes.append(f"ink checked in {inked_titles} title box(es) and both side letters")
    return problems, ", ".join(notes)


def convert(quarn, directory, data_arg):
    """quarn in directory on data_arg (a name or a path, str or bytes): the document's path."""
    result = run([quarn, data_arg], cwd=directory)
    if result.returncode != 0:
        raise RuntimeError(f"quarn exited with status {result.returncode}: "
                           + result.stdout.decode("shift_jis", "replace").strip())
    return os.path.join(os.fsencode(directory), os.fsencode(data_arg)[:-3] + b"tex")


class Document:
    """One data file to typeset: a copy of `source` in its own directory under the work
    directory, in the sub-directory `sub` (bytes) if given, which quarn is then given as an
    absolute path so that the path lands in the document's header comment."""

    def __init__(self, name, source, sub=None):
        self.name, self.source, self.sub = name, source, sub


def make_document(quarn, work_dir, document, tag=""):
    """Copies the data file and runs quarn: the document's directory, its file name, its text
    and the data file's bytes."""
    top = os.path.join(os.fsencode(work_dir),
                       os.fsencode(re.sub(r"[^A-Za-z0-9._-]", "_", document.name) + tag))
    shutil.rmtree(top, ignore_errors=True)
    directory = top if document.sub is None else os.path.join(top, document.sub)
    os.makedirs(directory)
    data_name = os.fsencode(os.path.basename(document.source))
    with open(document.source, "rb") as f:
        data = f.read()
    with open(os.path.join(directory, data_name), "wb") as f:
        f.write(data)
    tex_path = convert(quarn, directory,
                       data_name if document.sub is None else os.path.join(directory, data_name))
    with open(tex_path, "rb") as f:
        tex = f.read()
    # As str for the rest, the file system's bytes kept through surrogate escapes.
    return os.fsdecode(directory), os.fsdecode(os.path.basename(tex_path)), tex, data


def check_document(quarn, work_dir, document):
    try:
        directory, tex_name, tex, data = make_document(quarn, work_dir, document)
        pdf, problems, unmapped = typeset(directory, tex_name)
        if pdf is None:
            return document.name, problems, ""
        problems += pdf_problems(pdf)
        text_problems, text_notes = check_text(pdf, data, unmapped)
        page_problems, summary = check_label_page(render(pdf), tex)
        return (document.name, problems + text_problems + page_problems,
                ", ".join(filter(None, [summary, text_notes])))
    except (RuntimeError, OSError, ValueError) as error:
        return document.name, [str(error)], ""


def check_scaled_print_is_caught(quarn, work_dir, document):
    """The measurement must notice a page printed at 99 %: a test that cannot fail proves nothing."""
    try:
        directory, tex_name, tex, _ = make_document(quarn, work_dir, document, "-scaled")
        pdf, problems, _ = typeset(directory, tex_name, magnification=0.99)
        if pdf is None:
            return problems
        found, _ = check_label_page(render(pdf), tex)
    except (RuntimeError, OSError, ValueError) as error:
        return [str(error)]
    if not any("card outline" in p for p in found):
        return ["a document printed at 99 % passed the size check"]
    return []


def check_garbled_text_is_caught(quarn, work_dir, document, tag, **how):
    """The text check must notice a garbled page: the document typeset the wrong way (`how`)
    must fail it."""
    try:
        directory, tex_name, _, data = make_document(quarn, work_dir, document, tag)
        pdf, problems, unmapped = typeset(directory, tex_name, **how)
        if pdf is None:
            return problems
        found, _ = check_text(pdf, data, unmapped)
    except (RuntimeError, OSError, ValueError) as error:
        return [str(error)]
    if not found:
        return ["a garbled document passed the text check"]
    return []


def check_box_is_caught(quarn, work_dir, document):
    """The glyph check must notice a box: KIDS30.DAT through TeX Live's own JIS90 map, with
    which dvipdfmx before 2023 cannot map a kanji of it, must fail it."""
    try:
        directory, tex_name, _, data = make_document(quarn, work_dir, document, "-control")
        jis90_map = os.path.join(directory, "jis90.map")
        with open(jis90_map, "w") as f:
            f.write("rml\tH\tipaexm.ttf\ngbm\tH\tipaexg.ttf\n")
        pdf, problems, unmapped = typeset(directory, tex_name, font_map=jis90_map)
        if pdf is None:
            return problems
        found, _ = check_text(pdf, data, unmapped)
    except (RuntimeError, OSError, ValueError) as error:
        return [str(error)]
    if not any("could not map" in p for p in found):
        return ["a document with a box passed the glyph check"]
    return []


def jis90_map_prints_a_box():
    """Whether TeX Live's JIS90 map gives KIDS30.DAT a box here: Adobe-Japan1-UCS2 maps the
    kanji's JIS90 glyph (CID 3832) to a variation sequence, and dvipdfmx is older than 2023,
    which drops the selector and prints the glyph."""
    found = re.search(rb"Version (\d{8})", run(["dvipdfmx", "--version"]).stdout)
    if not found or int(found.group(1)) >= 20230000:
        return False
    path = run(["kpsewhich", "-format=cmap", "Adobe-Japan1-UCS2"]).stdout.strip()
    if not path:
        return False
    with open(path, "rb") as f:
        return re.search(rb"^<0ef8>\s*<[0-9a-f]{5,}>", f.read(), re.M) is not None


def documents(quarn, source_dir, work_dir):
    patterns = ["examples/*.DAT", "examples/*.dat", "tests/golden/*.dat",
                "tests/typeset/cases/*.dat"]
    files = sorted({os.path.realpath(p) for pat in patterns
                    for p in glob.glob(os.path.join(source_dir, pat))})
    tape = os.path.join(source_dir, "examples", "TAPE.DAT")
    kids = os.path.join(source_dir, "examples", "KIDS30.DAT")
    halfwidth = os.path.join(source_dir, "tests", "typeset", "cases", "halfwidth_title.dat")
    if not files or not all(os.path.exists(f) for f in (tape, kids, halfwidth)):
        print("FAIL: data files missing")
        return 1
    docs = [Document(os.path.relpath(f, source_dir), f) for f in files]
    docs.append(Document(JAPANESE_DIRECTORY + "/TAPE.DAT", tape, sjis(JAPANESE_DIRECTORY)))
    # Each control: what it shows, and the problems it found (empty when it was caught).
    controls = [("scaled-print control: a print at 99 % is reported",
                 lambda: check_scaled_print_is_caught(quarn, work_dir, docs[0])),
                ("wrong-encoding control: a document read as EUC-JP is reported as garbled",
                 lambda: check_garbled_text_is_caught(quarn, work_dir, Document("euc", tape),
                                                      "-control", kanji="euc"))]
    boxes = jis90_map_prints_a_box()
    if boxes:
        controls.append(("box control: KIDS30.DAT through TeX Live's JIS90 map is reported",
                         lambda: check_box_is_caught(quarn, work_dir, Document("box", kids))))
    if platex_knows_guessing():
        controls.append(("guess control: half-width katakana typeset with the encoding guess "
                         "on is reported as garbled",
                         lambda: check_garbled_text_is_caught(
                             quarn, work_dir, Document("guess", halfwidth), "-control",
                             guess=True)))
    print("platex: " + run(["platex", "-version"]).stdout.decode("utf-8", "replace")
          .splitlines()[0])
    failed = 0
    workers = min(8, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        control_jobs = [(what, pool.submit(job)) for what, job in controls]
        jobs = [pool.submit(check_document, quarn, work_dir, d) for d in docs]
        for job in jobs:
            name, problems, summary = job.result()
            if problems:
                failed += 1
                print(f"FAIL {name}")
                for p in problems:
                    print(f"     {p}")
            else:
                print(f"ok   {name}: {summary}")
        for what, job in control_jobs:
            problems = job.result()
            if problems:
                failed += 1
                print(f"FAIL {what}: " + "; ".join(problems))
            else:
                print(f"ok   {what}")
    if not platex_knows_guessing():
        print("note this pLaTeX does not guess input encodings: no guess control to run")
    if not boxes:
        print("note TeX Live's JIS90 map prints no box here: no box control to run")
    total = len(docs) + len(controls)
    print(f"typeset: {total - failed} passed, {failed} failed")
    return 1 if failed else 0


def first_bytes(path, count):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read(count)


def script(quarn, source_dir, work_dir, quarn_pdf):
    env = dict(os.environ, QUARN=quarn)
    directory = os.path.join(work_dir, "quarn-pdf")
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    results = []

    def expect(what, ok, detail=""):
        results.append((what, ok, detail))

    # A data file whose name and directory hold blanks.
    sub = os.path.join(directory, "my labels")
    os.makedirs(sub)
    data = os.path.join(sub, "road tape.DAT")
    shutil.copyfile(os.path.join(source_dir, "examples", "TAPE.DAT"), data)
    result = run([quarn_pdf, "--png", data], env=env)
    pdf, png = os.path.join(sub, "road tape.pdf"), os.path.join(sub, "road tape.png")
    expect("--png on a name with blanks exits 0", result.returncode == 0,
           result.stderr.decode("utf-8", "replace"))
    expect("it names the PDF and the PNG it wrote",
           result.stdout.decode() == f"quarn-pdf: wrote {pdf}\nquarn-pdf: wrote {png}\n",
           result.stdout.decode("utf-8", "replace"))
    if os.path.exists(pdf):
        problems = pdf_problems(pdf)
        with open(os.path.join(sub, "road tape.tex"), "rb") as f:
            page_problems, summary = check_label_page(render(pdf), f.read())
        expect("the PDF passes the page checks", not problems + page_problems,
               "; ".join(problems + page_problems) or summary)
        with open(data, "rb") as f:
            text_problems, _ = pdftext.text_problems(pdf_text(pdf), f.read())
        expect("the PDF's text holds the side letters, the titles and the tracks",
               not text_problems, "; ".join(text_problems))
    else:
        expect("the PDF exists", False)
    expect("the preview is a PNG", first_bytes(png, 8) == b"\x89PNG\r\n\x1a\n")

    # KIDS30.DAT holds a kanji that TeX Live 2022 prints as a box through TeX Live's own font
    # map: through quarn's it prints, with no warning.
    kids = os.path.join(sub, "KIDS30.DAT")
    shutil.copyfile(os.path.join(source_dir, "examples", "KIDS30.DAT"), kids)
    result = run([quarn_pdf, kids], env=env)
    stderr = result.stderr.decode("utf-8", "replace")
    kids_pdf = kids[:-3] + "pdf"
    text_problems = ["no PDF"]
    if os.path.exists(kids_pdf):
        with open(kids, "rb") as f:
            text_problems, _ = pdftext.text_problems(pdf_text(kids_pdf), f.read())
    expect("KIDS30.DAT gives a PDF with all its text and no warning about unmapped glyphs",
           result.returncode == 0 and not stderr and not text_problems,
           stderr + "; ".join(text_problems))

    # A quarn-check beside quarn runs first; its findings are shown and do not stop the run.
    beside = os.path.join(directory, "bin")
    os.makedirs(beside)
    os.symlink(quarn, os.path.join(beside, "quarn"))
    checker = os.path.join(beside, "quarn-check")
    with open(checker, "w") as f:
        f.write('#!/bin/sh\necho "finding about $1 $2"\nexit 3\n')
    os.chmod(checker, 0o755)
    result = run([quarn_pdf, data], env=dict(os.environ, QUARN=os.path.join(beside, "quarn")))
    expect("a quarn-check beside quarn runs on the data file and does not stop the run",
           result.returncode == 0 and f"finding about -- {data}\n" in result.stderr.decode()
           and result.stdout.decode() == f"quarn-pdf: wrote {pdf}\n",
           result.stdout.decode("utf-8", "replace") + result.stderr.decode("utf-8", "replace"))

    # Failures: quarn's own error, and platex's first error line.
    result = run([quarn_pdf, os.path.join(sub, "no such tape.DAT")], env=env)
    stderr = result.stderr.decode("utf-8", "replace")
    expect("a missing data file exits non-zero and says quarn failed",
           result.returncode != 0 and "quarn failed on" in stderr and "no such tape.DAT" in stderr,
           stderr)
    broken = os.path.join(sub, "broken.DAT")
    with open(broken, "wb") as f:
        f.write(b"*T\r\n\\nosuchcommand Title\r\n*\r\n")
    result = run([quarn_pdf, broken], env=env)
    stderr = result.stderr.decode("utf-8", "replace")
    expect("a LaTeX error exits non-zero and shows platex's first error line",
           result.returncode != 0 and "! Undefined control sequence." in stderr, stderr)
    expect("no PDF is left for the broken document", not os.path.exists(broken[:-3] + "pdf"))

    # The calibration page: rulers, the three card outlines and the seal.
    calibration = os.path.join(sub, "calibration page.pdf")
    result = run([quarn_pdf, "--calibrate", calibration], env=env)
    expect("--calibrate exits 0", result.returncode == 0, result.stderr.decode("utf-8", "replace"))
    if os.path.exists(calibration):
        expect("the calibration PDF has one page and embedded fonts", not pdf_problems(calibration),
               "; ".join(pdf_problems(calibration)))
        page = render(calibration)
        card = pagecheck.find_frame(page, 0, 60.0)
        rules = pagecheck.full_width_rules(page, card) if card else []
        want = [95.0, 91.0, 75.0, 0.0]
        expect("the three card outlines are 102 mm wide and 95, 91 and 75 mm high",
               card is not None and close(card.width_mm, CARD_WIDTH_MM) and len(rules) == 4
               and all(close(r, w) for r, w in zip(rules, want)),
               f"width {card.width_mm:.2f}, rules at {[round(r, 2) for r in rules]}" if card else "")
        seal = pagecheck.find_frame(page, card.outer[3], 6.0) if card else None
        expect("the seal is 80 x 12 mm",
               seal is not None and close(seal.width_mm, 80.0) and close(seal.height_mm, 12.0),
               f"{seal.width_mm:.2f} x {seal.height_mm:.2f}" if seal else "not found")
        for vertical in (False, True):
            runs = pagecheck.straight_runs_mm(page, 40.0, vertical)
            for length in (100.0, 50.0):
                expect(f"a {'vertical' if vertical else 'horizontal'} {length:.0f} mm ruler",
                       any(close(r, length) for r in runs))
    else:
        expect("the calibration PDF exists", False)

    failed = 0
    for what, ok, detail in results:
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failed += 1
            for line in detail.strip().splitlines():
                print("     " + line)
    print(f"quarn-pdf: {len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main(argv):
    if len(argv) != (5 if argv[1:2] == ["documents"] else 6) or argv[1] not in ("documents", "script"):
        print(__doc__)
        return 2
    missing = missing_tool()
    if missing:
        if os.environ.get("QUARN_REQUIRE_TYPESET"):
            print(f"FAIL: {missing}, and QUARN_REQUIRE_TYPESET asks for the typeset checks")
            return 1
        print(f"SKIPPED: {missing}")
        return SKIPPED
    quarn, source_dir, work_dir = (os.path.abspath(a) for a in argv[2:5])
    os.makedirs(work_dir, exist_ok=True)
    if argv[1] == "documents":
        status = documents(quarn, source_dir, work_dir)
    else:
        status = script(quarn, source_dir, work_dir, os.path.abspath(argv[5]))
    # Every PDF typeset here, whichever way: no action, annotation, attachment, form or script.
    for pdf, names in pdfsafety.unsafe_pdfs(work_dir):
        print(f"FAIL {pdf} holds {' '.join(names)}")
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
