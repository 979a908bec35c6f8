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

# The files quarn-pdf names itself beside a data file, in a folder that may be someone else's: a
# link in place of one (to a file outside, or to one not there yet), a FIFO or a directory is
# refused with one message naming it, status 2, before anything is written, and without waiting
# on the FIFO; the link and what it names stay as they were. The default calibration page too;
# a name the user gives is written through a link, as the shell writes it.
made() {  # made OUTPUT REASON: the line quarn-pdf says
  printf 'quarn-pdf: %s: error: %s; a file this program names itself is only ever written as a regular file of its own, never through a link; %s\n' \
    "$1" "$2" "${3:-remove what is in its place, or typeset a copy of the data file in a folder of your own}"
}
if [ -z "$windows" ]; then
  cd "$work" && mkdir shared outside && cd shared || exit 1
  echo "their own" > ../outside/bashrc
  printf '%s' "$sjis" > TAPE.DAT
  for output in tex pdf png; do
    ln -s ../outside/bashrc TAPE.$output
    made TAPE.$output "it is a symbolic link" > ../want.err
    expect_refused "a link in place of TAPE.$output" ../want.err --png TAPE.DAT
    expect "TAPE.$output: the file the link names unchanged" [ "$(cat ../outside/bashrc)" = "their own" ]
    expect "TAPE.$output: still a link" [ -L TAPE.$output ]
    rm TAPE.$output
    ln -s ../outside/new.$output TAPE.$output
    expect_refused "a dangling link in place of TAPE.$output" ../want.err --png TAPE.DAT
    expect "TAPE.$output: nothing made where the link points" [ ! -e ../outside/new.$output ]
    rm TAPE.$output
  done
  mkfifo TAPE.pdf
  made TAPE.pdf "it is not a regular file" > ../want.err
  # timeout only guards the suite against the hang this case is about.
  timeout 20 "$program" TAPE.DAT > ../got.out 2> ../got.err
  expect "a FIFO in place of TAPE.pdf: status 2, not a hang" [ $? -eq 2 ]
  expect "a FIFO in place of TAPE.pdf: the message" cmp -s ../got.err ../want.err
  expect "a FIFO in place of TAPE.pdf: no document written" [ ! -e TAPE.tex ]
  rm TAPE.pdf && mkdir TAPE.pdf
  made TAPE.pdf "it is a directory" > ../want.err
  expect_refused "a directory in place of TAPE.pdf" ../want.err TAPE.DAT
  rmdir TAPE.pdf
  # The control: with the links gone, the same data file is typeset.
  printf 'quarn-pdf: wrote TAPE.pdf\n' > ../want.out
  expect_run "no link in the way: written" 0 ../want.out /dev/null -- TAPE.DAT
  expect "no link in the way: the document" [ -s TAPE.tex ]
  ln -s ../outside/bashrc quarn-calibration.pdf
  made quarn-calibration.pdf "it is a symbolic link" "name the output to write it there, or remove what is in its place" > ../want.err
  expect_refused "a link in place of the default calibration page" ../want.err --calibrate
  printf 'quarn-pdf: wrote quarn-calibration.pdf\n' > ../want.out
  expect_run "the calibration page named by the user: through the link" 0 ../want.out /dev/null -- --calibrate quarn-calibration.pdf
  expect "the file the user's link names is written" [ "$(cat ../outside/bashrc)" = "%PDF-1.5 stand-in" ]
  expect "the user's link stays" [ -L quarn-calibration.pdf ]
fi

finish pdf_cli
