#!/usr/bin/env bash
# quarn-sheet with Japanese file names (--tex, no TeX tools needed): a data file, the output
# named with -o, and a template given by its file, each of which must name the same file for
# reading, for writing whole (the temporary file renamed) and in the messages. On POSIX a name
# is its bytes, here Shift-JIS; on Windows the names are given through UTF-16 (here UTF-8 to
# Wine) and quarn-sheet gets them, and says them, in the active code page, 932.
# Usage: sheet_names_test.sh QUARN_SHEET TEMPLATE_DIR
set -u
source "$(dirname "$0")/../cli_lib.sh" "$1"
sheet=$program
templates=$2

# run NAME WANT_STATUS WANT_STDOUT WANT_STDERR ARGS...: the status and both texts, exactly.
run() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 4
  "$sheet" "$@" > got.out 2> got.err
  local status=$?
  if [ "$status" -ne "$want_status" ] || ! cmp -s got.out "$want_out" || ! cmp -s got.err "$want_err"; then
    fail "$name: status $status (want $want_status)"
    echo "  stdout: $(head -c 300 got.out | od -An -c | head -3)"
    echo "  stderr: $(head -c 300 got.err | od -An -c | head -3)"
  else
    pass
  fi
}

# テープ表: 表's second byte is 0x5C, the backslash, which must stay part of the name.
sjis=$'\x83\x65\x81\x5b\x83\x76\x95\x5c'
name=$sjis
[ -z "$windows" ] || name=$'\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97\xe8\xa1\xa8'
printf '*T\r\nMorning\r\n*\r\n' > "$name.dat"
: > empty.txt

# The sheet's list: the tape's number, as printed beside its pieces, its page and its file.
printf 'quarn-sheet: wrote %s.tex (1 tape on 1 page)\n   1  page 1  %s.dat\n' "$sjis" "$sjis" > want.out
run "data file and output" 0 want.out empty.txt --tex -o "$name.tex" "$name.dat"
expect "the document under its name" grep -q '^\\end{document}' "$name.tex"
expect "no temporary file left" test -z "$(find . -name '*quarn-sheet-part*')"
# Again over the document already there: the rename replaces it.
cp "$name.tex" first.tex
run "output written over" 0 want.out empty.txt --tex -o "$name.tex" "$name.dat"
expect "the same document again" cmp -s "$name.tex" first.tex

printf '%s\n' "$sjis-2.dat: error: cannot be opened: No such file or directory" "quarn-sheet: nothing written" > want.err
run "a missing data file named" 1 empty.txt want.err --tex -o "$name 2.tex" "$name.dat" "$name-2.dat"
expect "nothing written after a missing file" test ! -e "$name 2.tex"
printf '%s\n' "quarn-sheet: $sjis.dat: error: would write over the input file $sjis.dat; name another output file with -o" > want.err
run "the output is the data file" 2 empty.txt want.err --tex -o "$name.dat" "$name.dat"

# A template by a Japanese file name: read from there, and named in its own errors.
cp "$templates/a4-6up.tpl" "$name.tpl"
printf 'quarn-sheet: wrote cells.tex (1 tape on 1 page)\n   1  page 1  %s.dat\n' "$sjis" > want.out
# The first cell's card (102 x 95 centred in 105 x 99) lies 1.5 mm from the paper's left edge.
printf '%s\n' "quarn-sheet: note: the template has no cells for seals; seals are left out" \
  "$sjis.tpl:5: warning: card cell 1 (row 1, column 1): the outline of $sjis.dat's card lies 1.50 mm from the paper's edge, inside the 4.2 mm most printers cannot print, and would be clipped; on pre-cut stock leave it out with --no-outline, or use a smaller card" > want.err
run "a template by its Japanese name" 0 want.out want.err --tex -o cells.tex --template "$name.tpl" "$name.dat"
expect "the card in a template cell" grep -q '^% Tape 1: the card of ' cells.tex
printf 'paper a4\ncard\norigin 0 0\ncell 300 10\ncolumns 1\nrows 1\n' > "$name 2.tpl"
printf '%s 2.tpl:2: error: this grid reaches past the edge of the paper\n' "$sjis" > want.err
run "a Japanese template named in its error" 2 empty.txt want.err --tex -o cells.tex --template "$name 2.tpl" "$name.dat"
printf 'quarn-sheet: error: %s 3.tpl: cannot be read: No such file or directory\n' "$sjis" > want.err
run "a missing Japanese template" 2 empty.txt want.err --tex -o cells.tex --template "$name 3.tpl" "$name.dat"
finish sheet_names
