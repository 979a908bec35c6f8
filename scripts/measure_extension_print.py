#!/usr/bin/env python3
r"""Measures which double-byte codes outside JIS X 0208 print as meant through quarn's document.

For the NEC special characters (0x8740-0x879C), the NEC-selected IBM extensions (0xED40-0xEEFC)
and the IBM extensions (0xFA40-0xFC4B), writes data files whose tracks hold each code between
ASCII tags, runs quarn, platex, dvipdfmx with fonts/quarn-ipaex.map and pdftotext, and calls a
code printed as meant when pLaTeX lost no character of it, dvipdfmx mapped every glyph, and
pdftotext reads back the character that CP932 gives the code (or its NFKC form, which is what a
reader of the label sees). Prints one line per code, "XXXX 1" or "XXXX 0", in code order; with
--table writes the C++ table for src/label (the verdicts as ranges); with --check compares the
measurement with that table and exits 1 on any code whose verdict differs (the typeset test that
keeps the table true on every TeX Live it runs on), 77 when the TeX tools are missing.

    python3 scripts/measure_extension_print.py --quarn build/quarn [--table FILE | --check FILE]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_MAP = os.path.join(ROOT, "fonts", "quarn-ipaex.map")
RANGES = [(0x8740, 0x879C), (0xED40, 0xEEFC), (0xFA40, 0xFC4B)]
PER_TRACK = 3
TRACKS = 30


def codes():
    for low, high in RANGES:
        for code in range(low, high + 1):
            trail = code & 0xFF
            if trail < 0x40 or trail == 0x7F or trail > 0xFC:
                continue
            try:
                char = bytes([code >> 8, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            yield code, char


def typeset(directory, stem, chunk, quarn):
    lines = [b"*T", b"X", b"*", b"*A"]
    for start in range(0, len(chunk), PER_TRACK):
        lines.append(b" ".join(b"Q%04X %s" % (c, bytes([c >> 8, c & 0xFF])) for c, _ in chunk[start:start + PER_TRACK]))
    lines.append(b"*")
    data = os.path.join(directory, stem + ".DAT")
    with open(data, "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    subprocess.run([quarn, data], cwd=directory, check=True, capture_output=True)
    env = dict(os.environ, guess_input_kanji_encoding="0", max_print_line="100000")
    tex = stem + ".TEX" if os.path.exists(os.path.join(directory, stem + ".TEX")) else stem + ".tex"
    subprocess.run(["platex", "-kanji=sjis", "-interaction=nonstopmode", tex], cwd=directory, env=env,
                   capture_output=True)
    with open(os.path.join(directory, stem + ".log"), "rb") as f:
        log = f.read()
    run = subprocess.run(["dvipdfmx", "-f", FONT_MAP, "-o", stem + ".pdf", stem + ".dvi"], cwd=directory,
                               capture_output=True)
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", "-raw", stem + ".pdf", "-"], cwd=directory,
                          capture_output=True, check=True).stdout.decode("utf-8", "replace")
    return log, run.stderr.decode("utf-8", "replace"), text


def measure(quarn):
    all_codes = list(codes())
    verdicts = {}
    with tempfile.TemporaryDirectory() as directory:
        size = PER_TRACK * TRACKS
        for n, start in enumerate(range(0, len(all_codes), size)):
            chunk = all_codes[start:start + size]
            stem = "M%03d" % n
            log, warnings, text = typeset(directory, stem, chunk, quarn)
            lost = b"Missing character" in log
            unmapped = "Unable to map" in warnings or "No character mapping" in warnings
            # Each tag is followed by what pdftotext read of its code.
            read = {int(m.group(1), 16): m.group(2) for m in re.finditer(r"Q([0-9A-F]{4}) ?([^\x00-\x7f]?)", text)}
            for code, char in chunk:
                got = read.get(code, "")
                same = got != "" and (got == char or unicodedata.normalize("NFKC", got) ==
                                      unicodedata.normalize("NFKC", char))
                # A lost character or an unmapped glyph anywhere in the run condemns the run's codes
                # that did not read back; one that read back was printed.
                verdicts[code] = same and not (lost and got == "") and not (unmapped and got == "")
    return verdicts


def ranges_of(verdicts):
    out = []
    for code in sorted(verdicts):
        if not verdicts[code]:
            continue
        if out and out[-1][1] + 1 == code:
            out[-1][1] = code
        else:
            out.append([code, code])
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarn", default=os.path.join(ROOT, "build", "quarn"))
    parser.add_argument("--table")
    parser.add_argument("--check")
    args = parser.parse_args()
    missing = [tool for tool in ("platex", "dvipdfmx", "pdftotext") if shutil.which(tool) is None]
    if missing:
        print("not found: " + ", ".join(missing))
        return 1 if os.environ.get("QUARN_REQUIRE_TYPESET") else 77
    verdicts = measure(os.path.abspath(args.quarn))
    if args.check:
        with open(args.check, encoding="ascii") as f:
            table = [(int(a, 16), int(b, 16)) for a, b in re.findall(r"\{0x([0-9A-F]{4}), 0x([0-9A-F]{4})\}", f.read())]
        wrong = [code for code in sorted(verdicts)
                 if verdicts[code] != any(low <= code <= high for low, high in table)]
        for code in wrong:
            print("0x%04X %s: measured %s, the table says otherwise" % (
                code, bytes([code >> 8, code & 0xFF]).decode("cp932"),
                "printed as meant" if verdicts[code] else "not printed as meant"))
        printed = sum(verdicts.values())
        print("%d codes measured, %d print as meant, %d verdicts differ from the table" % (
            len(verdicts), printed, len(wrong)))
        return 1 if wrong else 0
    for code in sorted(verdicts):
        print("%04X %d" % (code, verdicts[code]))
    if args.table:
        with open(args.table, "w", newline="\n") as f:
            f.write("// Generated by scripts/measure_extension_print.py from what quarn's document prints\n"
                    "// (platex, dvipdfmx with fonts/quarn-ipaex.map, pdftotext): the double-byte codes\n"
                    "// outside JIS X 0208 that print as meant, as ranges of codes CP932 assigns. Do not edit.\n"
                    "#include \"prints_table.h\"\n\n"
                    "const PrintedRange PRINTED_EXTENSION_RANGES[] = {\n")
            for low, high in ranges_of(verdicts):
                f.write("    {0x%04X, 0x%04X},\n" % (low, high))
            f.write("};\nconst int PRINTED_EXTENSION_RANGE_COUNT =\n"
                    "    static_cast<int>(sizeof PRINTED_EXTENSION_RANGES / sizeof PRINTED_EXTENSION_RANGES[0]);\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
