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
usage='usage: quarn-sheet [-o OUT.pdf] [--paper a4|letter] [--margin MM] [--template NAME|FILE]
                   [--printable-margin MM] [--marks crop|fold|none] [--no-numbers]
                   [--no-outline] [--copies N] [--tex] [--tex-time-limit SECONDS]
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

printf '%s\n' "wide.dat: error: its card and seals do not fit on one page of 210.00 x 297.00 mm inside the 5.7 mm margin" \
  "quarn-sheet: nothing written" > want.err
run "a seal wider than the page" 1 want.err --tex -o out.tex good.dat wide.dat
expect "nothing written after a piece too large" test ! -e out.tex

printf '%s\n' "good.dat: error: its seal label of 80.00 x 12.00 mm is larger than the template's cell of 79.50 x 12.70 mm; make it fit with w and h in the print settings" \
  "quarn-sheet: nothing written" > want.err
run "a seal larger than its cell" 1 want.err --tex -o out.tex --template "$templates/letter-2x20.tpl" small.dat good.dat
expect "nothing written after a piece larger than its cell" test ! -e out.tex

printf '%s\n' "quarn-sheet: good.dat: error: would write over the input file good.dat; name another output file with -o" > want.err
run "the output is a data file" 2 want.err --tex -o good.dat good.dat
# The template file is an input too.
cp "$templates/a4-6up.tpl" mine.tpl
printf '%s\n' "quarn-sheet: mine.tpl: error: would write over the input file mine.tpl; name another output file with -o" > want.err
run "the output is the template file" 2 want.err --tex -o mine.tpl --template mine.tpl good.dat
expect "the template file is kept" cmp -s mine.tpl "$templates/a4-6up.tpl"
expect "the data file is kept" cmp -s good.dat <(printf '*T\r\nMorning\r\n*\r\n')

printf 'paper a4\ncard\norigin 0 0\ncell 300 10\ncolumns 1\nrows 1\n' > bad.tpl
printf 'bad.tpl:2: error: this grid reaches past the edge of the paper\n' > want.err
run "a template past the paper" 2 want.err --tex --template bad.tpl good.dat

printf 'quarn-sheet: error: --printable-margin takes a number of mm from 0 to 50, not 5mm\n%s\n' "$usage" > want.err
run "a printable margin that is no number" 2 want.err --tex --printable-margin 5mm good.dat
# Two grids whose cells overlap: named in the compilers' form with both cells.
printf 'paper a4\ncard\norigin 0 0\ncell 105 99\ncolumns 2\nrows 1\nseal\norigin 100 90\ncell 80 12\ncolumns 1\nrows 1\n' > over.tpl
printf '%s\n' "over.tpl:7: error: the seal cell in row 1, column 1 of this grid overlaps the card cell in row 1, column 1 of the grid at line 2: pieces would be printed over each other; move this grid's origin or make its cells smaller" > want.err
run "overlapping grids" 2 want.err --tex --template over.tpl good.dat
# Numbers and outlines: on by default, each left out by its option (the tape's number, 1, in
# \tiny digits below its card; the card's frame of 102 x 95).
: > empty.err
run "numbered and outlined" 0 empty.err --tex -o marked.tex good.dat
expect "the tape's number by default" grep -q 'fontsize{4.25}{5}\\selectfont 1}' marked.tex
expect "the outline by default" grep -q 'framebox(102.00,95.00)' marked.tex
run "without numbers or outlines" 0 empty.err --tex -o bare.tex --no-numbers --no-outline good.dat
expect "no number with --no-numbers" test "$(grep -c 'fontsize' bare.tex)" = 0
expect "no outline with --no-outline" test "$(grep -c 'framebox' bare.tex)" = 0
expect "the list of tapes" test "$(tail -n 1 got.out)" = '   1  page 1  good.dat'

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
expect "the version" grep -qx "quarn-sheet (quarn) $version" got.out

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
    run "an output on a full device" 2 want.err --tex -o /dev/full good.dat
    expect "the device stays a device" test -c /dev/full
    printf 'quarn-sheet: error: cannot write to standard output: No space left on device\n' > want.err
    "$sheet" --tex -o out.tex good.dat > /dev/full 2> got.err
    expect "standard output that cannot be written: status 2" test $? -eq 2
    expect "standard output that cannot be written: the reason" cmp -s got.err want.err
  fi
  # Past the file size limit: status 2 (an output not written), the reason, and neither the output nor a temporary.
  printf 'quarn-sheet: error: big.tex: File too large\n' > want.err
  (ulimit -f 8 && exec "$sheet" --tex -o big.tex --copies 20 good.dat) > got.out 2> got.err
  expect "past the file size limit: status 2" test $? -eq 2
  expect "past the file size limit: the reason" cmp -s got.err want.err
  expect "nothing left past the file size limit" test -z "$(find . -name 'big.tex*')"

  # The default names are quarn-sheet's own, in a folder that may be someone else's: a link in
  # their place (to a file outside, or to one not there yet), a FIFO or a directory is refused
  # with one message naming it, status 2, nothing written and nothing waited on.
  mkdir shared outside
  echo "their own" > outside/bashrc
  cp good.dat shared/
  made() {
    printf 'quarn-sheet: %s: error: %s; a file this program names itself is only ever written as a regular file of its own, never through a link; name the output with -o to write it there, or remove what is in its place\n' "$1" "$2"
  }
  cd shared || exit 1
  for output in tex pdf; do
    tex=; [ $output = tex ] && tex=--tex
    ln -s ../outside/bashrc quarn-sheet.$output
    made quarn-sheet.$output "it is a symbolic link" > ../want.err
    run "a link in place of quarn-sheet.$output" 2 ../want.err $tex good.dat
    expect "quarn-sheet.$output: the file the link names unchanged" [ "$(cat ../outside/bashrc)" = "their own" ]
    rm quarn-sheet.$output && ln -s ../outside/new quarn-sheet.$output
    run "a dangling link in place of quarn-sheet.$output" 2 ../want.err $tex good.dat
    expect "quarn-sheet.$output: nothing made where the link points" [ ! -e ../outside/new ]
    rm quarn-sheet.$output && mkfifo quarn-sheet.$output
    made quarn-sheet.$output "it is not a regular file" > ../want.err
    timeout 20 "$sheet" $tex good.dat > ../got.out 2> ../got.err
    expect "a FIFO in place of quarn-sheet.$output: status 2, not a hang" [ $? -eq 2 ]
    expect "a FIFO in place of quarn-sheet.$output: the message" cmp -s ../got.err ../want.err
    rm quarn-sheet.$output
  done
  run "no link in the way: the default document written" 0 ../empty.err --tex good.dat
  expect "no link in the way: the document" test -s quarn-sheet.tex
  cd .. || exit 1
fi

finish "sheet cli"
