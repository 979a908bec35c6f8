#!/usr/bin/env python3
"""Titles as people type them reach the page as typed through every way into quarn-import: a
pasted list on standard input, a CUE sheet, an M3U8 playlist, a CSV and a TSV export, and
--title. Each data file goes through quarn-pdf with status 0, and pdftotext of the PDF holds
each track as "N. TITLE" on its side (the half-width katakana full-width): no text becomes a
directive, a comment or TeX.

  typeset_sources.py QUARN_IMPORT QUARN_PDF WORK_DIR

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


# Everyday titles with TeX's and quarn's special characters, and what prints: the same, but the
# half-width katakana, which print full-width (NFKC of them, as Python's unicodedata gives it).
TITLES = ["Simon & Garfunkel", "R&B Hits #1", "Earth, Wind & Fire", "100% Pure Love", "*B Injected",
          "x^2", "Song #9 ~ The Return", '"From the New World"', "50% off", "a\\b {c} <r>", "% Done",
          "snake_case | $5", "\uff76\uff80\uff76\uff85 \uff80\uff72\uff84\uff99", "Mot\u00f6rhead"]
SIDE_A = 7     # --split A=7
PRINTED = [unicodedata.normalize("NFKC", t) if "\uff76" in t else t for t in TITLES]
ALBUM = "Tom & Jerry: 100% #1 ~ Hits"


def run(cmd, cwd, stdin=None):
    return subprocess.run(cmd, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def shown(text):
    # pdftotext writes OT1's accented letters as letter and accent, and the ff ligature as one
    # character; a blank where the Latin and the Japanese fonts meet is not compared.
    text = unicodedata.normalize("NFC", text)
    for lig, letters in (("\ufb00", "ff"), ("\ufb01", "fi"), ("\ufb02", "fl"), ("\ufb03", "ffi"), ("\ufb04", "ffl")):
        text = text.replace(lig, letters)
    return re.sub(r"(?<=[\u3000-\u9fff]) | (?=[\u3000-\u9fff])", "", text.strip())


def sources():
    """Each way in: (name, file name or None for standard input, bytes, extra arguments)."""
    pasted = "".join(f"{i}. {t} {i}:00\n" for i, t in enumerate(TITLES, 1)).encode()
    # A CUE sheet's quoted words have no way to hold a '"': its writers leave them out.
    cue = 'PERFORMER "Various"\nTITLE "' + ALBUM + '"\nFILE "none.wav" WAVE\n'
    for i, t in enumerate(t.replace('"', "") for t in TITLES):
        i += 1
        cue += f'  TRACK {i:02d} AUDIO\n    TITLE "{t}"\n    INDEX 01 {(i - 1) * 2:02d}:00:00\n'
    m3u = "#EXTM3U\n" + "".join(f"#EXTINF:{i * 60},{t}\nmusic/{i}.mp3\n" for i, t in enumerate(TITLES, 1))
    csv = "Track Name,Track Duration (ms)\n" + "".join(
        '"' + t.replace('"', '""') + f'",{i * 60000}\n' for i, t in enumerate(TITLES, 1))
    tsv = "Name\tTime\r" + "".join(f"{t}\t{i * 60}\r" for i, t in enumerate(TITLES, 1))
    return [("pasted", None, pasted, ["--title", ALBUM]),
            ("cue", "album.cue", cue.encode(), []),
            ("m3u8", "list.m3u8", m3u.encode(), ["--title", ALBUM]),
            ("csv", "export.csv", csv.encode("utf-8-sig"), ["--title", ALBUM]),
            ("tsv", "Playlist.txt", b"\xff\xfe" + tsv.encode("utf-16-le"), ["--title", ALBUM])]


def main():
    quarn_import, quarn_pdf, work = (os.path.abspath(arg) for arg in sys.argv[1:4])
    status = missing_tools_status()
    if status is not None:
        return status
    failures, expect = fresh_checks(work)

    for kind, name, data, extra in sources():
        out = kind.upper() + ".DAT"
        if name is None:
            step = run([quarn_import, "--split", f"A={SIDE_A}", "-o", out, *extra, "-"], work, data)
        else:
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
            step = run([quarn_import, "--split", f"A={SIDE_A}", "-o", out, *extra, name], work)
        expect(f"{kind}: quarn-import wrote {out}", os.path.exists(os.path.join(work, out)),
               step.stderr.decode(errors="replace"))
        step = run([quarn_pdf, out], work)
        expect(f"{kind}: quarn-pdf status 0", step.returncode == 0, step.stderr.decode(errors="replace"))
        pdf = os.path.join(work, kind.upper() + ".pdf")
        if step.returncode != 0 or not os.path.exists(pdf):
            continue
        text = run(["pdftotext", pdf, "-"], work).stdout.decode("utf-8")
        lines = [shown(line) for line in text.splitlines()]
        expect(f"{kind}: the album title as typed", shown(ALBUM) in lines, lines)
        # Side B's column stands beside side A's: pdftotext puts a track of A's time before it.
        for i, t in enumerate(PRINTED):
            if kind == "cue":
                t = t.replace('"', "")
            want = shown(f"{i % SIDE_A + 1}. {t}")
            expect(f"{kind}: side {'AB'[i // SIDE_A]} track {i % SIDE_A + 1} prints {t!r}",
                   any(line == want or line.endswith(" " + want) for line in lines), lines)
    print(f"typeset_sources: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
