#!/usr/bin/env bash
# quarn-pdf's refusal to write over a data file it is given: the document, the PDF and (with
# --png) the preview that it names after a data file must not be one of the data files named,
# Shift-JIS or UTF-8, read or not. The TeX tools are stand-ins that write what the real ones
# would name, so that a run that gets past the refusal leaves its mark.
# Usage: pdf_cli_test.sh QUARN_PDF QUARN
set -u
QUARN=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
export QUARN
source "$(dirname "$0")/../cli_lib.sh" "$1"

mkdir tools
# A whole DVI file of one empty page, with no special, so that quarn-pdf's check of the DVI
# passes and the run goes on to dvipdfmx.
{
  printf '\367\002\001\203\222\300\034\073\000\000\000\000\003\350\000\213'
  head -c 40 /dev/zero
  printf '\377\377\377\377\214\370'
  head -c 28 /dev/zero
  printf '\371'
  head -c 4 /dev/zero
  printf '\002\337\337\337\337'
} > tools/empty.dvi
cat > tools/platex <<TOOL
#!/bin/sh
for last; do :; done
cp "$work/tools/empty.dvi" "\${last%.tex}.dvi"
TOOL
cat > tools/dvipdfmx <<'TOOL'
#!/bin/sh
while [ $# -gt 1 ]; do [ "$1" = -o ] && { printf '%%PDF-1.5 stand-in\n' > "$2"; exit 0; }; shift; done
exit 1
TOOL
for tool in pdftoppm pdffonts kpsewhich; do printf '#!/bin/sh\nexit 1\n' > "tools/$tool"; done
chmod +x tools/*
export PATH="$work/tools:/usr/bin:/bin"

# expect_refused NAME WANT_STDERR_FILE ARGS...: status 2, nothing on standard output, and every
# file here as it was.
expect_refused() {
  local name=$1 want_err=$2
  shift 2
  find . -path ./tools -prune -o -type f -printf '%p %s %T@\n' | sort > ../before
  expect_run "$name" 2 /dev/null "$want_err" -- "$@"
  find . -path ./tools -prune -o -type f -printf '%p %s %T@\n' | sort > ../after
  expect "$name: every file as it was" cmp -s ../before ../after
}
refusal() {  # refusal OUTPUT INPUT: the line quarn-pdf says
  printf 'quarn-pdf: %s: error: would write over the input file %s; rename the data file, whose name the outputs take\n' "$1" "$2"
}

mkdir files && cd files || exit 1
sjis=$'*T\r\nMorning\r\n*\r\n'
printf '%s' "$sjis" > X.pdf
printf '%s' "$sjis" > Y.png
printf '%s' "$sjis" > T.tex
printf '%s' "$sjis" > E.DAT
printf '%s' "$sjis" > E.tex
printf '*T\nMorning \xe2\x80\x94 Live\n*\n' > V.pdf

refusal X.pdf X.pdf > ../want.err
expect_refused "a data file named like its PDF" ../want.err X.pdf
refusal Y.png Y.png > ../want.err
expect_refused "a data file named like its preview, with --png" ../want.err --png Y.png
refusal V.pdf V.pdf > ../want.err
expect_refused "a UTF-8 data file named like its PDF" ../want.err V.pdf
refusal T.tex T.tex > ../want.err
expect_refused "a data file named like its document" ../want.err T.tex
# Another data file of the same run counts too.
{ refusal E.tex E.tex; refusal E.tex E.tex; } > ../want.err
expect_refused "a data file named like another one's document" ../want.err E.DAT E.tex
# A refused data file does not stop the others, and the status stays 2.
printf '%s' "$sjis" > ../sjis.DAT
printf '%s' "$sjis" > good.DAT
refusal X.pdf X.pdf > ../want.err
printf 'quarn-pdf: wrote good.pdf\n' > ../want.out
expect_run "a refused file among good ones" 2 ../want.out ../want.err -- X.pdf good.DAT
expect "the good one's PDF" [ "$(cat good.pdf)" = "%PDF-1.5 stand-in" ]
expect "the refused one kept" cmp -s X.pdf ../sjis.DAT
# The same file under another name: W.pdf is a hard link to the data file other.DAT.
printf '%s' "$sjis" > W.DAT
printf '%s' "$sjis" > other.DAT
ln other.DAT W.pdf
refusal W.pdf other.DAT > ../want.err
printf 'quarn-pdf: wrote other.pdf\n' > ../want.out
expect_run "a hard link to another data file" 2 ../want.out ../want.err -- W.DAT other.DAT
expect "the linked data file kept" cmp -s other.DAT ../sjis.DAT

finish pdf_cli
