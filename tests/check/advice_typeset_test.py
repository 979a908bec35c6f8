#!/usr/bin/env python3
"""quarn-check's advice for a character that does not print as typed mends the print: each
finding's spelling, put in the text's place, leaves quarn-check with nothing to say, and the real
pLaTeX prints the character with the blanks around it kept (pdftotext of the PDF); where
quarn-convert escapes the character, the advice names the same spelling.

  advice_typeset_test.py QUARN QUARN_CHECK QUARN_CONVERT FONT_MAP WORK_DIR

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when the tools are missing;
with QUARN_REQUIRE_TYPESET set missing tools are a failure instead.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "typeset"))
from typeset_run import fresh_checks, missing_tools_status  # noqa: E402


# The track as typed, the character that quarn-check warns of in it. Each has blanks after the
# character, so that a spelling that eats them (\\char37 off) shows.
CASES = [("R & B", "&"), ("No. # 1", "#"), ("snake _ case", "_"), ("2 ^ 10", "^"), ("a ~ b", "~"),
         ("1 < 2", "<"), ("3 > 2", ">"), ("A | B", "|"), ("only $5 each", "$"), ("50% less", "%"),
         ("50%less", "%"), ("C:\\", "\\")]
# A spelling that draws its character as a rule carries none for pdftotext to read, which then
# reads the text on either side of it apart; every advice today prints a glyph (`_` as the
# typewriter font's), so none is.
DRAWN = set()
# What pdftotext reads for a full-width character: the Japanese font's glyph of CP932's 0x8160
# (U+FF5E in Microsoft's table) is JIS's wave dash.
READ_AS = {"\uff5e": "\u301c"}
ADVICE = re.compile(r"write (the full-width \S|\S+) (?:or |to )")


def run(cmd, cwd, env=None):
    return subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env)


def data_file(tracks):
    lines = ["*T", "Advice", "*", "*A", *tracks, "*"]
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def main():
    quarn, check, convert, font_map, work = (os.path.abspath(arg) for arg in sys.argv[1:6])
    status = missing_tools_status()
    if status is not None:
        return status
    failures, expect = fresh_checks(work)

    with open(os.path.join(work, "T.DAT"), "wb") as f:
        f.write(data_file([typed for typed, _ in CASES]))
    found = run([check, "--encoding=utf8", "T.DAT"], work).stdout.decode("utf-8").splitlines()
    mended, printed = [], []
    for n, (typed, character) in enumerate(CASES, 1):
        line = n + 4
        advice = [m.group(1) for f in found if f.startswith(f"T.DAT:{line}: ")
                  for m in [ADVICE.search(f)] if m]
        expect(f"{typed!r}: a finding names a spelling", len(advice) == 1, found)
        spelling = advice[0] if advice else character
        shown = spelling[len("the full-width "):] if spelling.startswith("the full-width ") else spelling
        mended.append(typed.replace(character, shown))
        prints = READ_AS.get(shown, shown) if spelling.startswith("the full-width ") else character
        printed.append(typed.replace(character, prints))
        # The same track as a UTF-8 text through quarn-convert: its line of the data file.
        with open(os.path.join(work, f"C{n}.txt"), "wb") as f:
            f.write(data_file([typed]).decode("cp932").replace("\r\n", "\n").encode())
        run([convert, f"C{n}.txt", f"C{n}.DAT"], work)
        with open(os.path.join(work, f"C{n}.DAT"), "rb") as f:
            converted = f.read().decode("cp932").split("\r\n")[4]
        if converted != typed and character in typed and not spelling.startswith("the full-width "):
            expect(f"{typed!r}: the spelling is quarn-convert's ({converted!r})",
                   converted == typed.replace(character, spelling), spelling)

    with open(os.path.join(work, "M.DAT"), "wb") as f:
        f.write(data_file(mended))
    step = run([check, "--encoding=utf8", "M.DAT"], work)
    expect("the advice taken: quarn-check finds nothing", step.returncode == 0, step.stdout.decode(errors="replace"))
    run([quarn, "M.DAT"], work)
    env = dict(os.environ, guess_input_kanji_encoding="0", openin_any="p")
    step = run(["platex", "-kanji=sjis", "-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error", "M.tex"],
               work, env)
    expect("pLaTeX typesets the advice", step.returncode == 0, step.stdout.decode(errors="replace")[-600:])
    run(["dvipdfmx", "-f", font_map, "M.dvi"], work)
    text = run(["pdftotext", "M.pdf", "-"], work).stdout.decode("utf-8")
    lines = {re.sub(r"\s+", " ", line.strip()) for line in text.splitlines()}
    for n, ((typed, character), want, spelled) in enumerate(zip(CASES, printed, mended), 1):
        got = f"{n}. {want}"
        if character in DRAWN:
            before, after = want.split(character, 1)
            ok = f"{n}. {before.strip()}" in lines and after.strip() in lines
        else:
            ok = got in lines
        expect(f"{spelled!r} prints {want!r}", ok, sorted(line for line in lines if line[:1].isdigit()))

    print(f"advice_typeset: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
