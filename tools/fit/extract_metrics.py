#!/usr/bin/env python3
"""Writes src/check/metric_tables.cpp: the widths, heights and depths that pLaTeX sets quarn's
texts with, taken from the metric files of its fonts and from the format itself.

Run once when the TeX installation changes (the table is committed):
    python3 tools/fit/extract_metrics.py > src/check/metric_tables.cpp

What it reads:
  - pLaTeX itself (one run of a two-page query document) for the fonts that each of the ten size
    commands selects in quarn's document class, the space factor and xspcode of every byte, the
    inhibitxspcode of every JIS X 0208 character and the glue between Japanese and Latin letters;
  - the TFM files of those Latin fonts (widths, heights, depths, ligatures, kerns, spaces);
  - the JFM of the Japanese font (character types, their widths and the glue between types).
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

SIZE_COMMANDS = ["tiny", "scriptsize", "footnotesize", "small", "normalsize",
                 "large", "Large", "LARGE", "huge", "Huge"]
# The font families, series and shapes of the text commands (\textbf, \itshape, \tt, ...), in
# the order of metric_tables.h.
FAMILIES = ["cmr", "cmss", "cmtt"]
SERIES = ["m", "bx"]
SHAPES = ["n", "it", "sl", "sc"]

QUERY = r"""\documentstyle[a4j]{jarticle}
\begin{document}
\def\sz#1{{#1\typeout{SIZE:\string#1:\fontname\font:\fontname\jfont:\the\xkanjiskip:}}}
\def\st#1#2#3#4#5{{#2\fontfamily{#3}\fontseries{#4}\fontshape{#5}\selectfont
  \typeout{STYLE:#1:#3:#4:#5:\fontname\font:\fontname\jfont:}}}
%SIZES%
%STYLES%
\count255=0
\loop\typeout{SF:\the\count255:\the\sfcode\count255:\the\xspcode\count255:}%
\advance\count255 1 \ifnum\count255<256\repeat
\count255="21
\loop
 \count254="21
 \loop
   \count253=\count255 \multiply\count253 256 \advance\count253\count254
   \ifnum\inhibitxspcode\jis\count253=3 \else\typeout{IX:\the\count253:\the\inhibitxspcode\jis\count253:}\fi
   \advance\count254 1 \ifnum\count254<"7F\repeat
 \advance\count255 1 \ifnum\count255<"75\repeat
\end{document}
"""


def run_query():
    sizes = "".join("\\sz\\%s" % s for s in SIZE_COMMANDS)
    styles = "".join("\\st{%d}\\%s{%s}{%s}{%s}\n" % (i, size, family, series, shape)
                     for i, size in enumerate(SIZE_COMMANDS) for family in FAMILIES for series in SERIES
                     for shape in SHAPES)
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "q.tex"), "w") as f:
            f.write(QUERY.replace("%SIZES%", sizes).replace("%STYLES%", styles))
        env = dict(os.environ, guess_input_kanji_encoding="0")
        subprocess.run(["platex", "-kanji=sjis", "-no-shell-escape", "-interaction=nonstopmode", "q.tex"],
                       cwd=work, env=env, stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(work, "q.log"), "rb") as f:
            log = f.read().decode("latin-1")
    sizes, styles, sf, xsp, inhibit = [], {}, {}, {}, {}
    for line in log.splitlines():
        part = line.split(":")
        if part[0] == "SIZE":
            sizes.append((part[1], part[2], part[3], part[4]))
        elif part[0] == "STYLE":
            styles[(int(part[1]), part[2], part[3], part[4])] = (part[5], part[6])
        elif part[0] == "SF":
            sf[int(part[1])] = int(part[2])
            xsp[int(part[1])] = int(part[3])
        elif part[0] == "IX":
            inhibit[int(part[1])] = int(part[2])
    assert len(sizes) == 10 and len(sf) == 256 and len(styles) == 10 * 24, "the query document did not run through"
    return sizes, styles, sf, xsp, inhibit


def parse_font_name(name):
    """'cmr12 at 14.4pt' -> ('cmr12', 14.4); 'cmr10' -> ('cmr10', None)."""
    m = re.match(r"^(\S+)(?: at ([0-9.]+)pt)?$", name)
    return m.group(1), (float(m.group(2)) if m.group(2) else None)


def tfm_path(name):
    return subprocess.run(["kpsewhich", name + ".tfm"], capture_output=True, text=True, check=True).stdout.strip()


def fix_words(data, pos, count):
    return [struct.unpack(">i", data[pos + 4 * i:pos + 4 * i + 4])[0] / 2.0 ** 20 for i in range(count)]


def read_tfm(name):
    data = open(tfm_path(name), "rb").read()
    lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ne, np = struct.unpack(">12H", data[:24])
    pos = 24
    design = fix_words(data, pos + 4, 1)[0]
    pos += 4 * lh
    info = [data[pos + 4 * i:pos + 4 * i + 4] for i in range(ec - bc + 1)]
    pos += 4 * (ec - bc + 1)
    widths = fix_words(data, pos, nw); pos += 4 * nw
    heights = fix_words(data, pos, nh); pos += 4 * nh
    depths = fix_words(data, pos, nd); pos += 4 * nd
    italics = fix_words(data, pos, ni); pos += 4 * ni
    program = [tuple(data[pos + 4 * i:pos + 4 * i + 4]) for i in range(nl)]; pos += 4 * nl
    kerns = fix_words(data, pos, nk); pos += 4 * nk
    pos += 4 * ne
    params = fix_words(data, pos, np)
    chars = {}
    for code in range(bc, ec + 1):
        w, hd, it, rem = info[code - bc]
        if w == 0:
            continue
        chars[code] = (widths[w], heights[hd >> 4], depths[hd & 15], it & 3, rem, italics[it >> 2])
    # The ligature and kern steps of each character, as TeX would find them.
    steps = {}
    for code, (_, _, _, tag, rem, _) in chars.items():
        if tag != 1:
            continue
        i = rem
        first = program[i]
        if first[0] > 128:
            i = 256 * first[2] + first[3]
        found = []
        while True:
            skip, nxt, op, r = program[i]
            if skip <= 128:
                if op >= 128:
                    found.append((nxt, "KERN", kerns[256 * (op - 128) + r]))
                else:
                    assert op == 0, "%s: only plain ligatures are modelled (op %d)" % (name, op)
                    found.append((nxt, "LIG", r))
            if skip >= 128:
                break
            i += skip + 1
        steps[code] = found
    return design, chars, steps, params


def read_jfm(name):
    data = open(tfm_path(name), "rb").read()
    ident, nt, lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ng, np = struct.unpack(">14H", data[:28])
    assert ident == 11, "%s is no horizontal JFM" % name
    pos = 28
    design = fix_words(data, pos + 4, 1)[0]
    pos += 4 * lh
    codes = {}
    for i in range(nt):
        b = data[pos + 4 * i:pos + 4 * i + 4]
        code, kind = b[0] * 256 + b[1], b[3]
        if code != 0:
            codes[code] = kind
    pos += 4 * nt
    info = [data[pos + 4 * i:pos + 4 * i + 4] for i in range(ec - bc + 1)]
    pos += 4 * (ec - bc + 1)
    widths = fix_words(data, pos, nw); pos += 4 * nw
    heights = fix_words(data, pos, nh); pos += 4 * nh
    depths = fix_words(data, pos, nd); pos += 4 * nd
    pos += 4 * ni
    program = [tuple(data[pos + 4 * i:pos + 4 * i + 4]) for i in range(nl)]; pos += 4 * nl
    kerns = fix_words(data, pos, nk); pos += 4 * nk
    glues = fix_words(data, pos, ng); pos += 4 * ng
    types = []
    between = [[None] * (ec + 1) for _ in range(ec + 1)]
    for t in range(bc, ec + 1):
        w, hd, it, rem = info[t - bc]
        types.append((widths[w], heights[hd >> 4], depths[hd & 15]))
        if it & 3 != 1:
            continue
        i = rem
        while True:
            skip, nxt, op, r = program[i]
            if skip <= 128:
                # Only the natural width counts: a glue's stretch and shrink do not set a box.
                between[t][nxt] = kerns[256 * (op - 128) + r] if op >= 128 else glues[3 * (256 * op + r)]
            if skip >= 128:
                break
            i += skip + 1
    return design, codes, types, between


def c_double(value):
    text = repr(float(value))
    return text if ("." in text or "e" in text) else text + ".0"


def main():
    sizes, styles, sf, xsp, inhibit = run_query()
    latin_names = []
    jfm_names = set()
    style_rows = {}
    for key, (latin, japanese) in sorted(styles.items()):
        lname, lat = parse_font_name(latin)
        jfm_names.add(parse_font_name(japanese)[0])
        if lname not in latin_names:
            latin_names.append(lname)
        style_rows[key] = (latin_names.index(lname), lat, latin)
    size_rows = []
    for command, latin, japanese, xkanjiskip in sizes:
        jname, jat = parse_font_name(japanese)
        jfm_names.add(jname)
        m = re.match(r"^([0-9.]+)pt", xkanjiskip)
        size_rows.append((command, jname, jat, float(m.group(1))))
    fonts = [(n,) + read_tfm(n) for n in latin_names]
    jfms = {n: read_jfm(n) for n in sorted(jfm_names)}
    # The Japanese fonts (mincho and, for bold, gothic) differ in design size only; one table
    # serves them all.
    reference = jfms["min10"]
    for n, j in jfms.items():
        assert j[1:] == reference[1:], "%s differs from min10 beyond its design size" % n
    _, codes, types, between = reference

    out = []
    w = out.append
    w("// Generated by tools/fit/extract_metrics.py from the metric files that pLaTeX uses for quarn's")
    w("// document; do not edit. Widths, heights, depths and kerns are in units of the font's design size.")
    w('#include "metric_tables.h"')
    w("")
    w("const LatinFontMetrics LATIN_FONTS[] = {")
    for name, design, chars, steps, params in fonts:
        w("    {\"%s\", %s, %s, %s, %s, %s, %s, {" % (name, c_double(design), c_double(params[0]), c_double(params[1]),
                                                c_double(params[5]), c_double(params[6]), c_double(params[4])))
        for code in range(128):
            if code in chars:
                cw, ch, cd, _, _, ci = chars[code]
                w("        {%s, %s, %s, %s, true}," % (c_double(cw), c_double(ch), c_double(cd), c_double(ci)))
            else:
                w("        {0.0, 0.0, 0.0, 0.0, false},")
        w("    }},")
    w("};")
    w("const int LATIN_FONT_COUNT = %d;" % len(fonts))
    w("")
    w("const LigKernStep LIG_KERN_STEPS[] = {")
    count = 0
    for index, (name, design, chars, steps, params) in enumerate(fonts):
        for code in sorted(steps):
            for nxt, kind, value in steps[code]:
                if kind == "KERN":
                    w("    {%d, %d, %d, -1, %s}," % (index, code, nxt, c_double(value)))
                else:
                    w("    {%d, %d, %d, %d, 0.0}," % (index, code, nxt, value))
                count += 1
    w("};")
    w("const int LIG_KERN_STEP_COUNT = %d;" % count)
    w("")
    w("const int LIG_KERN_FIRST[][LATIN_CHAR_COUNT + 1] = {")
    first = 0
    for index, (name, design, chars, steps, params) in enumerate(fonts):
        row = []
        for code in range(129):
            row.append(first)
            first += len(steps.get(code, [])) if code < 128 else 0
        w("    {%s}," % ", ".join(str(v) for v in row))
    w("};")
    w("")
    w("const SizeMetrics SIZE_METRICS[SIZE_CODE_COUNT] = {")
    for command, jname, jat, xkanjiskip in size_rows:
        w("    {%s, %s},  // %s: %s%s" % (c_double(jat if jat else jfms[jname][0]), c_double(xkanjiskip), command, jname,
                                         " at %gpt" % jat if jat else ""))
    w("};")
    w("")
    w("const StyleFont STYLE_FONTS[SIZE_CODE_COUNT][FAMILY_COUNT][SERIES_COUNT][SHAPE_COUNT] = {")
    for size, command in enumerate(SIZE_COMMANDS):
        w("    {  // \\%s" % command)
        for family in FAMILIES:
            row = []
            for series in SERIES:
                cells = []
                for shape in SHAPES:
                    index, at, _ = style_rows[(size, family, series, shape)]
                    cells.append("{%d, %s}" % (index, c_double(at if at else fonts[index][1])))
                row.append("{%s}" % ", ".join(cells))
            w("        {%s},  // %s" % (", ".join(row), family))
        w("    },")
    w("};")
    w("")
    w("const KanjiTypeMetrics KANJI_TYPES[KANJI_TYPE_COUNT] = {")
    for tw, th, td in types:
        w("    {%s, %s, %s}," % (c_double(tw), c_double(th), c_double(td)))
    w("};")
    w("")
    w("const KanjiGap KANJI_TYPE_GAP[KANJI_TYPE_COUNT][KANJI_TYPE_COUNT] = {")
    for row in between:
        w("    {%s}," % ", ".join("{true, %s}" % c_double(v) if v is not None else "{false, 0.0}" for v in row))
    w("};")
    w("")
    w("const KanjiCode KANJI_CODES[] = {")
    for code in sorted(set(codes) | set(inhibit)):
        w("    {0x%04X, %d, %d}," % (code, codes.get(code, 0), inhibit.get(code, 3)))
    w("};")
    w("const int KANJI_CODE_COUNT = %d;" % len(set(codes) | set(inhibit)))
    w("")
    w("const LatinCodeMetrics LATIN_CODES[256] = {")
    for code in range(256):
        w("    {%d, %d}," % (sf[code], xsp[code]))
    w("};")
    assert len(types) == 13
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
