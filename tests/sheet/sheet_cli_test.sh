#!/usr/bin/env bash
# The command line of quarn-sheet without the TeX tools (--tex): the statuses, the messages on
# standard error, every refused data file listed with nothing written, a template by name and by
# file, and an output that appears whole. Usage: sheet_cli_test.sh QUARN_SHEET TEMPLATE_DIR
set -u
source "$(dirname "$0")/../cli_lib.sh" "$1"
sheet=$program
templates=$2

# run NAME WANT_STATUS WANT_STDERR_FILE ARGS...: the status and standard error, exactly.
run() {
  local name=$1 want_status=$2 want_err=$3
  shift 3
  "$sheet" "$@" > got.out 2> got.err
  local status=$?
  if [ "$status" -ne "$want_status" ] || ! cmp -s got.err "$want_err"; then
    fail "$name: status $status (want $want_status)"
    echo "  stderr: $(head -c 400 got.err)"
    echo "  want:   $(head -c 400 "$want_err")"
  else
    pass
  fi
}

printf '*T\r\nMorning\r\n*\r\n' > good.dat
printf '*T\r\nEvening\r\n*\r\n*P\r\n w 79\r\n h 12\r\n*\r\n' > small.dat
printf '*T\r\nWide\r\n*\r\n*P\r\n w 300\r\n h 12\r\n*\r\n' > wide.dat
mkdir folder.dat
: > none.txt
usage='Usage: quarn-sheet [-o OUT.pdf] [--paper a4|letter] [--margin MM] [--template NAME|FILE]
                   [--marks crop|fold|none] [--copies N] [--tex] [--tex-time-limit SECONDS]
                   DATAFILE...
Try '"'quarn-sheet --help'"' for more.'

printf 'quarn-sheet: error: no data file given\n%s\n' "$usage" > want.err
run "no data file" 2 want.err
printf 'quarn-sheet: error: --paper is a4 or letter, not a3\n%s\n' "$usage" > want.err
run "a paper it does not know" 2 want.err --paper a3 good.dat

# Two refused files among good ones: both named with the reason, nothing written, status 1.
printf '%s\n' "missing.dat: error: cannot be opened: No such file or directory" \
  "folder.dat: error: cannot be opened: it is a directory" "quarn-sheet: nothing written" > want.err
run "refused files" 1 want.err --tex -o out.tex good.dat missing.dat good.dat folder.dat
expect "nothing written after refused files" test ! -e out.tex

printf '%s\n' "wide.dat: error: its card and seals do not fit on one page of 210.00 x 297.00 mm inside the 5 mm margin" \
  "quarn-sheet: nothing written" > want.err
run "a seal wider than the page" 1 want.err --tex -o out.tex good.dat wide.dat
expect "nothing written after a piece too large" test ! -e out.tex

printf '%s\n' "good.dat: error: its seal label of 80.00 x 12.00 mm is larger than the template's cell of 79.50 x 12.70 mm; make it fit with w and h in the print settings" \
  "quarn-sheet: nothing written" > want.err
run "a seal larger than its cell" 1 want.err --tex -o out.tex --template "$templates/letter-2x20.tpl" small.dat good.dat
expect "nothing written after a piece larger than its cell" test ! -e out.tex

printf '%s\n' "quarn-sheet: error: good.dat is the output file too; name another with -o" "quarn-sheet: nothing written" > want.err
run "the output is a data file" 1 want.err --tex -o good.dat good.dat
expect "the data file is kept" cmp -s good.dat <(printf '*T\r\nMorning\r\n*\r\n')

printf 'paper a4\ncard\norigin 0 0\ncell 300 10\ncolumns 1\nrows 1\n' > bad.tpl
printf 'bad.tpl:2: error: this grid reaches past the edge of the paper\n' > want.err
run "a template past the paper" 2 want.err --tex --template bad.tpl good.dat

# A written document: whole, CR LF, its end line last, and no temporary file beside it.
printf 'quarn-sheet: note: the template has no cells for cards; cards are left out\n' > want.err
run "a template by its file" 0 want.err --tex -o seals.tex --template "$templates/letter-2x20.tpl" small.dat
: > empty.err
run "plain paper" 0 empty.err --tex -o sheet.tex --copies 5 good.dat small.dat
expect "the output's message" grep -qx 'quarn-sheet: wrote sheet.tex (10 tapes on 3 pages)' got.out
expect "the document ends with its end line" test "$(tail -c 16 sheet.tex | od -An -c | tr -d ' \n')" = '\end{document}\r\n'
expect "one page line for each page" test "$(grep -c '^% Page ' sheet.tex)" = 3
expect "no temporary file left" test -z "$(find . -name '*quarn-sheet-part*')"
# quarn-check's findings (quarn-check lies beside quarn-sheet in the build): shown, and the
# run goes on.
printf '*T\r\nTrap\r\n*\r\n*X\r\n' > trap.dat
"$sheet" --tex -o trap.tex trap.dat > got.out 2> got.err
expect "the run goes on after findings" test -s trap.tex
expect "quarn-check's finding is shown" grep -q '^trap.dat:4: warning: directive line "\*X"' got.err
cd folder.dat && run "the default name" 0 ../empty.err --tex ../good.dat && cd ..
expect "the default name is quarn-sheet.tex" test -s folder.dat/quarn-sheet.tex

"$sheet" --version > got.out
expect "the version" grep -qx 'quarn-sheet (quarn) 1.06' got.out

# A data file named "-" is that file for quarn-check too, never standard input.
mkdir dash && printf '*T\r\nDash\r\n*\r\n*X\r\n' > dash/-
(cd dash && "$sheet" --tex -o dash.tex - < /dev/null > ../got.out 2> ../got.err)
expect 'a data file named "-" is checked as that file' grep -q '^\./-:4: warning: directive line "\*X"' got.err
expect 'a data file named "-" is written' test -s dash/dash.tex

if [ -z "$windows" ]; then
  # Through a link the file it names is written, and the link stays.
  : > real.tex
  ln -s real.tex link.tex
  run "an output through a link" 0 empty.err --tex -o link.tex good.dat
  expect "the link stays a link" test -L link.tex
  expect "the file it names is written" test -s real.tex
  # A device is written to, never replaced (its file system is full here).
  if [ -w /dev/full ]; then
    # Should a run ever put a file in its place, the device is made again.
    trap 'rm -rf "$work"; [ -c /dev/full ] || { rm -f /dev/full; mknod -m 666 /dev/full c 1 7; }' EXIT
    printf 'quarn-sheet: error: /dev/full: No space left on device\n' > want.err
    run "an output on a full device" 1 want.err --tex -o /dev/full good.dat
    expect "the device stays a device" test -c /dev/full
    printf 'quarn-sheet: error: cannot write to standard output: No space left on device\n' > want.err
    "$sheet" --tex -o out.tex good.dat > /dev/full 2> got.err
    expect "standard output that cannot be written: status 1" test $? -eq 1
    expect "standard output that cannot be written: the reason" cmp -s got.err want.err
  fi
  # Past the file size limit: status 1, the reason, and neither the output nor a temporary.
  printf 'quarn-sheet: error: big.tex: File too large\n' > want.err
  (ulimit -f 8 && exec "$sheet" --tex -o big.tex --copies 20 good.dat) > got.out 2> got.err
  expect "past the file size limit: status 1" test $? -eq 1
  expect "past the file size limit: the reason" cmp -s got.err want.err
  expect "nothing left past the file size limit" test -z "$(find . -name 'big.tex*')"
fi

finish "sheet cli"
