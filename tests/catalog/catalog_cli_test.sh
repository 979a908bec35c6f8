#!/usr/bin/env bash
# The command line of quarn-catalog: which files it reads (directories, -r), what it writes
# (the default page, --csv, --tracks), the message and status for a file left out, and nothing
# written or left behind when an output cannot be written.
# Usage: catalog_cli_test.sh QUARN_CATALOG SOURCE_DIR
set -u
source "$(dirname "$0")/../cli_lib.sh" "$1"
catalog=$program
source_dir=$2

# run NAME EXPECTED_STATUS EXPECTED_STDERR_FILE [EXPECTED_STDOUT_FILE] -- ARGS...: nothing on
# standard output unless EXPECTED_STDOUT_FILE is given.
run() {
  local name=$1 want_status=$2 want_err=$3 want_out=/dev/null
  if [ "$4" != "--" ]; then
    want_out=$4
    shift
  fi
  shift 4
  expect_run "$name" "$want_status" "$want_out" "$want_err" -- "$@"
}
# wrote FILE COUNT...: the lines that say each FILE was written with COUNT tapes, in ../wrote.out.
wrote() {
  : > ../wrote.out
  while [ $# -gt 0 ]; do
    printf 'quarn-catalog: wrote %s (%s)\n' "$1" "$2" >> ../wrote.out
    shift 2
  done
}
rows() { grep -c '^<tr><td' "$1"; }
# The data files named in a page, in row order.
files_of() { grep -o 'data-label="File" class="file">[^<]*' "$1" | sed 's/.*>//'; }

mkdir files && cd files || exit 1
cp -r "$source_dir/examples" examples
cp "$source_dir/docs/TAPE.png" examples/TAPE.png
: > ../empty
sed -n 1p <("$catalog" --help) > ../usage.txt
usage_error quarn-catalog "no data file named" ../usage.txt > ../usage.err

run "no argument" 2 ../usage.err --
"$catalog" --version > ../version.out
expect "version" grep -qx "quarn-catalog (quarn) $version" ../version.out

# The bundled examples: a page of six rows, the example with a preview linked to it.
wrote catalog.html "6 tapes"
run "a directory" 0 ../empty ../wrote.out -- examples/
expect "default page" test -f catalog.html
expect "six rows" test "$(rows catalog.html)" -eq 6
printf '%s\n' examples/AIRCHECK.DAT examples/AUTUMN.DAT examples/KIDS30.DAT examples/LIVE.DAT examples/MIXTAPE.DAT \
  examples/TAPE.DAT > ../names
files_of catalog.html > ../got.names
expect "rows in name order" cmp -s ../names ../got.names
expect "preview linked" grep -q '<a class="png" href="examples/TAPE.png"><img src="examples/TAPE.png"' catalog.html
expect "page starts" test "$(head -c 15 catalog.html)" = '<!DOCTYPE html>'

# A page elsewhere links back to the data files' folder.
mkdir site
wrote site/tapes.html "6 tapes"
run "page in another folder" 0 ../empty ../wrote.out -- -o site/tapes.html examples
expect "link from another folder" grep -q 'href="../examples/TAPE.png"' site/tapes.html

# A missing file is named, left out, and the others are still written.
rm -f catalog.html
printf 'quarn-catalog: nope.DAT: error: cannot be read: No such file or directory; left out of the catalogue\n' \
  > ../missing.err
wrote catalog.html "1 tape"
run "a missing file" 1 ../missing.err ../wrote.out -- nope.DAT examples/TAPE.DAT
expect "the others written" test "$(rows catalog.html)" -eq 1

# A link that leads out of the directory named is left out, its text nowhere (as quarn-studio
# refuses to open it); a link that stays inside is a tape like any other.
mkdir -p shared/in outside
printf '*T\r\nOutside Title\r\n*\r\n' > outside/SECRET.DAT
cp examples/TAPE.DAT shared/in/TAPE.DAT
ln -s ../../outside/SECRET.DAT shared/in/LINK.DAT
ln -s TAPE.DAT shared/in/INSIDE.DAT
ln -s in/TAPE.DAT shared/UP.DAT
printf 'quarn-catalog: shared/in/LINK.DAT: error: a link to a file outside shared/in; left out of the catalogue\n' > ../link.err
wrote shared.html "2 tapes" shared.csv "2 tapes"
run "a link out of the directory" 1 ../link.err ../wrote.out -- -o shared.html --csv shared.csv shared/in
expect "its title in neither the page nor the CSV file" test "$(grep -c 'Outside Title' shared.html shared.csv)" = \
  "$(printf 'shared.html:0\nshared.csv:0')"
printf '%s\n' shared/in/INSIDE.DAT shared/in/TAPE.DAT > ../names
files_of shared.html > ../got.names
expect "the links inside kept" cmp -s ../names ../got.names
printf 'quarn-catalog: shared/in/LINK.DAT: error: a link to a file outside shared; left out of the catalogue\n' > ../link.err
wrote shared.html "3 tapes"
run "with -r, the directory named is the folder" 1 ../link.err ../wrote.out -- -r -o shared.html shared
printf '%s\n' shared/UP.DAT shared/in/INSIDE.DAT shared/in/TAPE.DAT > ../names
files_of shared.html > ../got.names
expect "links within the directory named kept" cmp -s ../names ../got.names
rm -r shared outside shared.html shared.csv

# A UTF-8 file that quarn-convert cannot convert, with its line and column.
printf '*T\nx\xf0\x9f\x98\x80\n' > bad.dat
printf "quarn-catalog: bad.dat:2:2: error: a UTF-8 text that quarn-convert cannot convert: U+1F600 '\xf0\x9f\x98\x80' (GRINNING FACE) has no Shift-JIS form; leave it out or write it with other characters; left out of the catalogue\n" \
  > ../bad.err
wrote catalog.html "1 tape"
run "a UTF-8 file that does not convert" 1 ../bad.err ../wrote.out -- bad.dat examples/TAPE.DAT
rm bad.dat

# The CSV alone: no page; with --tracks a row per track.
rm -f catalog.html
wrote tapes.csv "6 tapes"
run "csv only" 0 ../empty ../wrote.out -- --csv tapes.csv examples
expect "no page with --csv alone" test ! -e catalog.html
expect "byte order mark" test "$(head -c 3 tapes.csv | od -An -tx1 | tr -d ' ')" = efbbbf
expect "csv records" test "$(grep -c $'\r$' tapes.csv)" -ge 7
wrote tracks.csv "1 tape"
run "csv per track" 0 ../empty ../wrote.out -- --csv=tracks.csv --tracks examples/TAPE.DAT
# TAPE.DAT has three tracks on side A and two on side B, and a header.
expect "a record per track" test "$(wc -l < tracks.csv)" -eq 6
wrote both.html "6 tapes" both.csv "6 tapes"
run "page and csv" 0 ../empty ../wrote.out -- -o both.html --csv both.csv examples
expect "page and csv: both written" test -s both.html -a -s both.csv
rm both.html both.csv
# What it wrote cannot be said: the outputs stay, status 2 with the reason.
if [ -w /dev/full ] && [ -z "$windows" ]; then
  printf 'quarn-catalog: error: cannot write to standard output: No space left on device\n' > ../full.err
  "$catalog" -o full.html examples > /dev/full 2> ../got.err
  expect "full standard output: status 2" test $? -eq 2
  expect "full standard output: the reason" cmp -s ../got.err ../full.err
  rm -f full.html
fi
usage_error quarn-catalog "--tracks goes with --csv" ../usage.txt > ../tracks.err
run "--tracks alone" 2 ../tracks.err -- --tracks examples

# Directories: their own data files, with -r their subdirectories' too; other files are passed over.
mkdir -p tree/sub/deeper
cp examples/TAPE.DAT tree/one.dat
cp examples/LIVE.DAT tree/sub/two.DaT
cp examples/AUTUMN.DAT tree/sub/deeper/three.DAT
cp examples/AUTUMN.DAT tree/sub/notes.txt
wrote top.html "1 tape"
run "top level only" 0 ../empty ../wrote.out -- -o top.html tree
expect "one file without -r" test "$(rows top.html)" -eq 1
wrote all.html "3 tapes"
run "recursive" 0 ../empty ../wrote.out -- -r -o all.html tree
printf '%s\n' tree/one.dat tree/sub/deeper/three.DAT tree/sub/two.DaT > ../tree.names
files_of all.html > ../got.names
expect "every data file with -r" cmp -s ../tree.names ../got.names

# Names are taken as they are: "-" is a file called "-", as the page and as a data file.
wrote - "1 tape"
run "-o -" 0 ../empty ../wrote.out -- -o - examples/TAPE.DAT
expect "-o -: the page in a file called -" test "$(head -c 15 ./-)" = '<!DOCTYPE html>'
cp examples/TAPE.DAT ./-
wrote dash.html "1 tape"
run "data file -" 0 ../empty ../wrote.out -- -o dash.html -
expect "data file -: its row" test "$(files_of dash.html)" = "-"
rm ./- dash.html

# An output that cannot be written: status 2, nothing written, nothing left behind.
listing() { find . -printf '%p %s\n' | sort; }
listing > ../before
printf 'quarn-catalog: no/such/dir/x.html: error: cannot be written: No such file or directory\n' > ../nodir.err
run "output folder missing" 2 ../nodir.err -- -o no/such/dir/x.html examples
listing > ../after
expect "nothing left behind" cmp -s ../before ../after
cp examples/TAPE.DAT keep.dat
listing > ../before
printf 'quarn-catalog: keep.dat: error: would write over the input file keep.dat; name another output file with -o or --csv\n' > ../keep.err
run "output is a data file" 2 ../keep.err -- -o keep.dat keep.dat
listing > ../after
expect "data file kept" cmp -s keep.dat examples/TAPE.DAT
expect "data file not written over" cmp -s ../before ../after
# Also one that is left out of the catalogue, as the page or as the CSV, and one found in a
# directory: nothing is written at all.
printf '*T\nx\xf0\x9f\x98\x80\n' > bad.DAT
cp bad.DAT ../bad.DAT
mkdir found && cp examples/TAPE.DAT found/TAPE.DAT
listing > ../before
for outputs in "-o bad.DAT" "--csv bad.DAT" "-o out.html --csv bad.DAT"; do
  printf 'quarn-catalog: bad.DAT: error: would write over the input file bad.DAT; name another output file with -o or --csv\n' > ../keep.err
  # shellcheck disable=SC2086
  run "output is a data file left out ($outputs)" 2 ../keep.err -- $outputs bad.DAT examples/TAPE.DAT
done
printf 'quarn-catalog: found/TAPE.DAT: error: would write over the input file found/TAPE.DAT; name another output file with -o or --csv\n' > ../keep.err
run "output is a data file found in a directory" 2 ../keep.err -- --csv found/TAPE.DAT found
listing > ../after
expect "data file left out: kept" cmp -s bad.DAT ../bad.DAT
expect "data files: nothing written" cmp -s ../before ../after
rm -r bad.DAT found

# Past the file size limit: status 2, the reason, nothing written and nothing left behind.
if [ -z "$windows" ]; then
  listing > ../before
  printf 'quarn-catalog: big.html: error: cannot be written: File too large\n' > ../big.err
  (ulimit -f 8 && exec "$catalog" -o big.html examples) > ../got.out 2> ../got.err
  expect "past the file size limit: status 2" test $? -eq 2
  expect "past the file size limit: the reason" cmp -s ../got.err ../big.err
  listing > ../after
  expect "nothing left past the file size limit" cmp -s ../before ../after
fi

# The default page, a name of quarn-catalog's own in a folder that may be someone else's: a
# link in its place (to a file outside, or to one not there yet), a FIFO or a directory is
# refused with one message naming it, status 2, nothing written and nothing waited on. The same
# name given with -o is the user's: written through the link, as the shell writes it.
if [ -z "$windows" ]; then
  mkdir -p shared ../outside
  echo "their own" > ../outside/bashrc
  made() {
    printf 'quarn-catalog: catalog.html: error: %s; a file this program names itself is only ever written as a regular file of its own, never through a link; name the page with -o to write it there, or remove what is in its place\n' "$1"
  }
  cd shared || exit 1
  cp ../examples/TAPE.DAT .
  ln -s ../../outside/bashrc catalog.html
  made "it is a symbolic link" > ../../made.err
  run "a link in place of the default page" 2 ../../made.err -- TAPE.DAT
  expect "the file the link names unchanged" [ "$(cat ../../outside/bashrc)" = "their own" ]
  rm catalog.html && ln -s ../../outside/new.html catalog.html
  run "a dangling link in place of the default page" 2 ../../made.err -- TAPE.DAT
  expect "nothing made where the link points" [ ! -e ../../outside/new.html ]
  rm catalog.html && mkfifo catalog.html
  made "it is not a regular file" > ../../made.err
  timeout 20 "$catalog" TAPE.DAT > ../../got.out 2> ../../got.err
  expect "a FIFO in place of the default page: status 2, not a hang" [ $? -eq 2 ]
  expect "a FIFO in place of the default page: the message" cmp -s ../../got.err ../../made.err
  rm catalog.html && ln -s ../../outside/bashrc catalog.html
  printf 'quarn-catalog: wrote catalog.html (1 tape)\n' > ../../wrote_here.out
  run "the page named by the user: through the link" 0 ../../empty ../../wrote_here.out -- -o catalog.html TAPE.DAT
  expect "the user's link stays" [ -L catalog.html ]
  expect "the file the user's link names is the page" test "$(head -c 15 ../../outside/bashrc)" = '<!DOCTYPE html>'
  rm catalog.html
  run "no link in the way: the default page written" 0 ../../empty ../../wrote_here.out -- TAPE.DAT
  expect "no link in the way: a page" test "$(rows catalog.html)" -eq 1
  cd .. || exit 1
fi

finish catalog_cli
