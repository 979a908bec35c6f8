#!/usr/bin/env bash
# quarn-pdf on Windows, under Wine, against stand-ins for platex, dvipdfmx and pdftoppm that
# record how they were started (tex_stand_in.exe): a data file with a Japanese name holding a
# blank, typeset with --png; the tools' command lines, environment and working directory; the
# files written beside the data file; the temporary directory gone afterwards; the message for
# a missing platex, and TeX Live's own folder found without the PATH; a special refused, and a
# platex stopped at the time limit.
# Usage: pdf_stand_in_test.sh QUARN_PDF TEX_STAND_IN.exe WINE DIR
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../cli_lib.sh" "$1"
quarn_pdf=$program
stand_in=$2 wine=$3 dir=$4

windows_name() { printf 'Z:%s' "$1" | tr / '\\'; }
mkdir tools empty
for tool in platex dvipdfmx pdftoppm; do cp "$stand_in" "tools/$tool.exe"; done
export QUARN_STAND_IN_LOG
QUARN_STAND_IN_LOG=$(windows_name "$work/stand-in.log")
# Wine puts WINEPATH before the PATH of its own Windows.
export WINEPATH
WINEPATH=$(windows_name "$work/tools")

# 夏の テープ.DAT: a one-line title 夏.
name=$'\xe5\xa4\x8f\xe3\x81\xae \xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97'
sjis=$'\x89\xc4\x82\xcc \x83\x65\x81\x5b\x83\x76'
printf '*T\r\n\x89\xc4\r\n*\r\n' > "$name.DAT"
"$quarn_pdf" --png "$name.DAT" > got.out 2> got.err
expect "typeset: status" [ $? -eq 0 ]
printf 'quarn-pdf: wrote %s.pdf\nquarn-pdf: wrote %s.png\n' "$sjis" "$sjis" > want.out
expect "typeset: the files written, named on standard output" cmp -s got.out want.out
expect "typeset: nothing on standard error" [ ! -s got.err ]
expect "quarn's document beside the data file" [ -s "$name.tex" ]
expect "the PDF is dvipdfmx's" [ "$(cat "$name.pdf")" = "%PDF-1.5 stand-in" ]
expect "the PNG is pdftoppm's" [ "$(cat "$name.png")" = "stand-in png" ]

# The four runs, in order, in one temporary directory. The preview's crop of the stand-in's
# page (ink from pixel 50 to 149 across and 40 to 119 down at 25 dpi, rendered at 150 dpi with a
# margin of 3 mm, 17 pixels) starts at 50*6-17 = 283 and 40*6-17 = 223 and is
# (149+2)*6+17-283 = 640 by (119+2)*6+17-223 = 520 pixels.
temporary=$(sed -n '1s/.* in //p' stand-in.log | tr -d '\r')
# Every tool keeps its scratch files in the temporary directory.
scratch="TMPDIR=$temporary TEMP=$temporary TMP=$temporary"
# dvipdfmx runs apart, in a directory of its own beside a copy of the checked DVI file.
conversion=$(sed -n '2s/.* in //p' stand-in.log | tr -d '\r')
converting="TMPDIR=$conversion TEMP=$conversion TMP=$conversion"
{
  printf 'platex <-kanji=sjis> <-no-shell-escape> <-interaction=nonstopmode> <-halt-on-error> <label.tex>'
  printf ' guess_input_kanji_encoding=0 openin_any=p openout_any=p %s in %s\n' "$scratch" "$temporary"
  printf 'dvipdfmx <-f> <quarn-ipaex.map> <-o> <label.pdf> <label.dvi> openin_any=p openout_any=p %s in %s\n' \
    "$converting" "$conversion"
  printf 'pdftoppm <-gray> <-aa> <no> <-aaVector> <no> <-r> <25> <-singlefile> <label.pdf> <low> %s in %s\n' \
    "$scratch" "$temporary"
  printf 'pdftoppm <-png> <-gray> <-r> <150> <-singlefile> <-x> <283> <-y> <223> <-W> <640> <-H> <520>'
  printf ' <label.pdf> <preview> %s in %s\n' "$scratch" "$temporary"
} > want.log
if cmp -s stand-in.log want.log; then pass; else
  fail "the tools' command lines"
  diff stand-in.log want.log | head -10
fi
case $conversion in
  *'\quarn-dvipdfmx.'??????) pass ;;
  *) fail "dvipdfmx's own directory's name: $conversion" ;;
esac
case $temporary in
  *'\quarn-pdf.'??????) pass ;;
  *) fail "the temporary directory's name: $temporary" ;;
esac
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/env.sh"
gone=$(env LC_ALL="$wine_locale" "$wine" winepath -u "$temporary" 2> /dev/null)
[ -n "$gone" ] && [ ! -e "$gone" ]
expect "the temporary directory is gone" [ $? -eq 0 ]

# A special that no document of quarn's writes: dvipdfmx never runs, nothing is written.
rm -f stand-in.log "$name.pdf"
QUARN_STAND_IN_SPECIAL='pdf:image (C:/x.pdf)' "$quarn_pdf" "$name.DAT" > got.out 2> got.err
expect "a special: status 1" [ $? -eq 1 ]
printf 'quarn-pdf: %s.DAT: error: the document asks dvipdfmx for the TeX special "pdf:image (C:/x.pdf)", which quarn'"'"'s documents never write: with such a special dvipdfmx could read other files, run programs or put actions into the PDF; nothing written. Take the TeX command out of the data file.\n' "$sjis" > want.err
expect "a special: the message" cmp -s got.err want.err
expect "a special: dvipdfmx did not run" [ "$(grep -c '^dvipdfmx' stand-in.log)" -eq 0 ]
expect "a special: no PDF" [ ! -e "$name.pdf" ]
# A platex that runs past --tex-time-limit is stopped with its job.
start=$(date +%s)
QUARN_STAND_IN_SLEEP=30 "$quarn_pdf" --tex-time-limit 1 "$name.DAT" > got.out 2> got.err
expect "a long run: status 1" [ $? -eq 1 ]
expect "a long run: stopped within seconds" [ $(($(date +%s) - start)) -lt 15 ]
printf 'quarn-pdf: %s.DAT: error: platex was stopped: it ran longer than 1 s, its time limit; nothing written: if it is meant to take so long, give it more with --tex-time-limit SECONDS\n' "$sjis" > want.err
expect "a long run: the message" cmp -s got.err want.err
expect "a long run: no PDF" [ ! -e "$name.pdf" ]

# No platex on the PATH, nor in C:\texlive: the message says where it comes from.
WINEPATH=$(windows_name "$work/empty")
"$quarn_pdf" "$name.DAT" > got.out 2> got.err
expect "no platex: status 2" [ $? -eq 2 ]
printf 'quarn-pdf: platex not found. Install TeX Live for Windows (https://tug.org/texlive/) with its Japanese collection (collection-langjapanese), and have its bin\\windows folder on the PATH.\n' > want.err
expect "no platex: the message" cmp -s got.err want.err
# Nor on the PATH, but where TeX Live for Windows puts it: the newest year's bin\windows under
# C:\texlive (only for this run: the prefix is shared with the other tests).
texlive="$WINEPREFIX/drive_c/texlive"
if [ ! -e "$texlive" ]; then
  mkdir -p "$texlive/2023/bin/windows" "$texlive/2025/bin/windows"
  for tool in platex dvipdfmx; do
    cp "$stand_in" "$texlive/2025/bin/windows/$tool.exe"
    printf 'not a program\n' > "$texlive/2023/bin/windows/$tool.exe"
  done
  rm -f stand-in.log
  "$quarn_pdf" "$name.DAT" > got.out 2> got.err
  expect "TeX Live's folder: status" [ $? -eq 0 ]
  expect "TeX Live's folder: the 2025 platex ran" grep -q '^platex .* in ' stand-in.log
  rm -rf "$texlive"
fi
finish quarn_pdf_stand_ins
