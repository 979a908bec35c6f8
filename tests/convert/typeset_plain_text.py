#!/usr/bin/env python3
"""Plain text prints as typed: a UTF-8 file of titles with TeX's special characters, a percent
sign, half-width katakana and accented letters goes through quarn-convert, quarn-pdf and
quarn-sheet with status 0, and pdftotext of each PDF holds every text as typed (the katakana
full-width); the catalogue's CSV shows each as typed; --to-utf8 gives back the original bytes but
for the katakana. A second file holds TeX as a user means it (a command, math, \\&), which prints
as TeX prints it.

  typeset_plain_text.py QUARN_CONVERT QUARN_PDF QUARN_SHEET QUARN_CATALOG WORK_DIR

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when the tools are missing;
with QUARN_REQUIRE_TYPESET set missing tools are a failure instead.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "typeset"))
from typeset_run import fresh_checks, missing_tools_status  # noqa: E402
import unicodedata


# The texts as typed. pdftotext gives accented letters as the letter and a combining accent (NFD),
# since OT1 composes them from two glyphs; it puts a blank where the Latin and the Japanese fonts
# meet, so blanks beside a Japanese character are not compared.
TITLE = "Simon & Garfunkel"
SOURCE = "FM東京 & CD"
TRACKS = ["R&B Hits #1", "100% Pure Love", "ｶﾀｶﾅ ﾀｲﾄﾙ", "Motörhead", "Dvořák", "Les Champs-Élysées",
          "a<b>|c $5", "x^2", "Song #9 ~ The Return", '"From the New World"', "50% off", "snake_case"]
PRINTED_KANA = "カタカナ タイトル"  # NFKC of the half-width ones, as Python's unicodedata gives it
# TeX as typed, as it prints, as the catalogue shows it (math as written), and as --to-utf8
# gives it back: a command and math as typed; a spelling of the table as what it prints, warned of.
TEX_TRACKS = [("\\textbf{Bold} and $x^2$", "Bold and x2", "Bold and $x^2$", "\\textbf{Bold} and $x^2$"),
              ("R\\&B \\#2 50\\%", "R&B #2 50%", "R&B #2 50%", "R&B #2 50%"),
              ("\\'{E}t\\'{e} --- \\v{r}", "Été — ř", "Été — ř", "Été — ř")]


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def shown(text):
    text = unicodedata.normalize("NFD", text)
    return re.sub(r"(?<=[\u3000-\u9fff]) | (?=[\u3000-\u9fff])", "", text)


def pdf_lines(pdf, cwd):
    # pdftotext gives the ff ligature as one character.
    out = run(["pdftotext", pdf, "-"], cwd).stdout.decode("utf-8").replace("\ufb00", "ff")
    return {shown(line.strip()) for line in out.splitlines()}


def main():
    convert, quarn_pdf, sheet, catalog, work = (os.path.abspath(arg) for arg in sys.argv[1:6])
    status = missing_tools_status()
    if status is not None:
        return status
    failures, expect = fresh_checks(work)

    typed = "\n".join(["#T", TITLE, "*", "#S", SOURCE, "#A", *TRACKS, "*", "#B", *(t[0] for t in TEX_TRACKS),
                       "*"]) + "\n"
    typed_bytes = typed.encode("utf-8")
    with open(os.path.join(work, "PLAIN.txt"), "wb") as f:
        f.write(typed_bytes)
    step = run([convert, "PLAIN.txt"], work)
    expect("quarn-convert: status 0", step.returncode == 0, step.stderr.decode(errors="replace"))
    warned = sorted({int(m.group(1)) for m in re.finditer(rb"PLAIN\.txt:(\d+):", step.stderr)})
    kana_line = 9
    tex_lines = [len(TRACKS) + 9, len(TRACKS) + 10, len(TRACKS) + 11]
    warned_tex = tex_lines[1:]
    expect("quarn-convert: warned only of the katakana and the TeX typed", warned == [kana_line] + warned_tex,
           step.stderr.decode(errors="replace"))

    want = [TITLE, SOURCE] + [f"{i}. {t}" for i, t in enumerate(TRACKS, 1)]
    want[2 + 2] = f"3. {PRINTED_KANA}"
    want += [f"{i}. {t[1]}" for i, t in enumerate(TEX_TRACKS, 1)]
    step = run([quarn_pdf, "PLAIN.DAT"], work)
    expect("quarn-pdf: status 0", step.returncode == 0, step.stderr.decode(errors="replace"))
    lines = pdf_lines("PLAIN.pdf", work)
    for text in want:
        # quarn prints the source after its label.
        expect(f"the label prints {text!r}", shown(text) in lines or shown("SOURCE : " + text) in lines,
               sorted(lines))
    step = run([sheet, "-o", "SHEET.pdf", "PLAIN.DAT"], work)
    expect("quarn-sheet: status 0", step.returncode == 0, step.stderr.decode(errors="replace"))
    lines = pdf_lines("SHEET.pdf", work)
    for text in want:
        expect(f"the sheet prints {text!r}", shown(text) in lines or shown("SOURCE : " + text) in lines)

    step = run([catalog, "--csv", "PLAIN.csv", "PLAIN.DAT"], work)
    expect("quarn-catalog: status 0", step.returncode == 0, step.stderr.decode(errors="replace"))
    with open(os.path.join(work, "PLAIN.csv"), encoding="utf-8-sig") as f:
        fields = re.split(r'[,\n]', f.read().replace('"', ''))
    fields = {re.sub(r"^\d+\. +", "", field.strip()) for field in fields}
    for text in [TITLE, SOURCE, PRINTED_KANA] + [t for t in TRACKS if t != TRACKS[2]] + [t[2] for t in TEX_TRACKS]:
        # The CSV's quotes are taken out above, the title's own with them.
        expect(f"the catalogue shows {text!r}", text.replace('"', '') in fields, sorted(fields))

    step = run([convert, "--to-utf8", "PLAIN.DAT", "BACK.txt"], work)
    expect("--to-utf8: status 0", step.returncode == 0 and not step.stderr, step.stderr.decode(errors="replace"))
    with open(os.path.join(work, "BACK.txt"), "rb") as f:
        back = f.read().decode("utf-8").split("\n")
    lines = typed.split("\n")
    lines[kana_line - 1] = PRINTED_KANA
    for n in tex_lines:
        lines[n - 1] = TEX_TRACKS[n - tex_lines[0]][3]
    expect("--to-utf8 gives back the text as typed (the katakana full-width, the TeX as it prints)",
           back == lines, f"{back!r}")
    step = run([convert, "--to-utf8", "PLAIN.DAT"], work)
    expect("--to-utf8 over PLAIN.txt: refused, status 2", step.returncode == 2)
    with open(os.path.join(work, "PLAIN.txt"), "rb") as f:
        expect("PLAIN.txt as the user wrote it", f.read() == typed_bytes)

    print(f"typeset_plain_text: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
