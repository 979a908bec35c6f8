#!/usr/bin/env bash
# The command line of the built program: console texts byte for byte, exit statuses, output
# names, and the errors. Usage: cli_test.sh QUARN
set -u
source "$(dirname "$0")/cli_lib.sh" "$1"
quarn=$program

# check NAME EXPECTED_STATUS EXPECTED_CONSOLE_FILE -- ARGS...: runs quarn with ARGS in $work.
check() {
  local name=$1 want_status=$2 want_console=$3
  shift 4
  "$quarn" "$@" > console.out 2> console.err
  local status=$?
  if [ "$status" -ne "$want_status" ] || ! cmp -s console.out "$want_console" || [ -s console.err ]; then
    fail "$name: status $status (want $want_status)"
    echo "  console:  $(od -An -c console.out | tr -s ' ' | head -c 300)"
    echo "  expected: $(od -An -c "$want_console" | tr -s ' ' | head -c 300)"
    echo "  stderr:   $(head -c 200 console.err)"
  else
    pass
  fi
}
printf '*T\r\nMorning\r\n*\r\n' > TAPE.DAT

# No argument: the usage text, nothing created.
mkdir empty && (cd empty && "$quarn" > ../console.out; echo $? > ../status)
expect "usage status" [ "$(cat status)" = 1 ]
expect "usage text" cmp -s console.out usage.txt
expect "usage creates nothing" [ -z "$(ls empty)" ]

# A normal run, and the same run with further arguments ignored.
check "banner" 0 banner.txt -- TAPE.DAT
expect "TAPE.tex written" [ -s TAPE.tex ]
cp TAPE.tex first.tex
check "further arguments ignored" 0 banner.txt -- TAPE.DAT other.dat -x
expect "same document" cmp -s TAPE.tex first.tex
expect "no file from the second argument" [ ! -e other.tex ]

# Output names: the last three bytes are replaced, whatever they are; a double-byte
# character counts as two bytes.
mkdir -p sub
# The last case ends in ソ, whose second byte 0x5C is the backslash: Windows has it as UTF-8 in
# the file system and hands it to the program as these same Shift-JIS bytes.
so='\x83\x5c'
[ -z "$windows" ] || so='\xe3\x82\xbd'
for pair in "TAPE:Ttex" "TAPE.D:TAPtex" "sub/SIDE.DAT:sub/SIDE.tex" "ab:ex" "a:x" "tape.$so:tapetex"; do
  data=$(printf "${pair%%:*}")
  out=$(printf "${pair#*:}")
  rm -f "$out"
  cp TAPE.DAT "$data"
  check "output name of $data" 0 banner.txt -- "$data"
  expect "$data gives $out" [ -s "$out" ]
done

# A Japanese name (テープ.DAT) is bytes too: quarn opens it, names its document after it, writes
# it into the document's header and into its messages as the same Shift-JIS bytes. On Windows it
# is given through UTF-16 (here UTF-8 to Wine), and quarn gets it in the active code page, 932.
tape_sjis=$'\x83\x65\x81\x5b\x83\x76'
tape_name=$tape_sjis
[ -z "$windows" ] || tape_name=$'\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97'
cp TAPE.DAT "$tape_name.DAT"
check "Japanese name" 0 banner.txt -- "$tape_name.DAT"
expect "Japanese name's document" [ -s "$tape_name.tex" ]
expect "Japanese name in the header" [ "$(sed -n 3p "$tape_name.tex")" = "% $tape_sjis.DAT"$'\r' ]
data_error "$tape_sjis.txt" > want.txt
check "Japanese name in the message" 1 want.txt -- "$tape_name.txt"
mkdir "$tape_name.dir"
data_error "$tape_sjis.dir" > want.txt
check "Japanese directory name" 1 want.txt -- "$tape_name.dir"
cp TAPE.DAT "$tape_name.tex"
same_error "$tape_sjis.tex" > want.txt
check "Japanese name naming itself" 1 want.txt -- "$tape_name.tex"

# A data file that does not exist: the error, and an existing output file keeps its contents.
echo keep > missing.tex
data_error "missing.dat" > want.txt
check "missing data file" 1 want.txt -- missing.dat
expect "existing output untouched" [ "$(cat missing.tex)" = keep ]
data_error '-x "odd" name' > want.txt
check "name inserted unchanged" 1 want.txt -- '-x "odd" name'

# A directory as data file: the data file error, no output file.
mkdir dir.dat
data_error "dir.dat" > want.txt
check "directory as data file" 1 want.txt -- dir.dat
expect "no output for a directory" [ ! -e dir.tex ]

# An output file that cannot be created: its error, no banner.
mkdir out.tex
cp TAPE.DAT out.dat
check "output cannot be opened" 1 output_error.txt -- out.dat

# The output name names the data file itself: refused, the data file unchanged.
cp TAPE.DAT tape.tex
cp TAPE.DAT saved
same_error "tape.tex" > want.txt
check "same file refused" 1 want.txt -- tape.tex
expect "data file unchanged" cmp -s tape.tex saved
cp TAPE.DAT x
same_error "x" > want.txt
check "one-byte name naming itself" 1 want.txt -- x
expect "one-byte data file unchanged" cmp -s x saved
# The file systems of Windows ignore letter case: TAPE.TEX gives TAPE.tex, the data file itself.
if [ -n "$windows" ]; then
  cp TAPE.DAT CASE.TEX
  same_error "CASE.tex" > want.txt
  check "letter case ignored" 1 want.txt -- CASE.TEX
  expect "data file in other case unchanged" cmp -s CASE.TEX saved
fi
cp TAPE.DAT real.dat
ln -s real.dat link.dat
ln -s real.dat link.tex
same_error "link.tex" > want.txt
check "output name is a link to the data file" 1 want.txt -- link.dat
expect "linked data file unchanged" cmp -s real.dat saved

# A full disk: the run completes but the document cannot be written: status 255, no message.
# The document fits the output buffer, so its one block goes out at the end. A file size limit
# stands in for the full disk (its signal ignored, so that the write fails instead), as a name
# quarn makes itself is never written through a link to the full device.
if [ -z "$windows" ]; then
  cp TAPE.DAT full.dat
  (trap '' XFSZ && ulimit -f 1 && "$program" full.dat > "$work/got.out" 2> "$work/got.err"; echo $? > "$work/status")
  expect "full disk: status 255" [ "$(cat "$work/status")" = 255 ]
  expect "full disk: the banner alone" cmp -s "$work/got.out" banner.txt
  expect "full disk: nothing on standard error" [ ! -s "$work/got.err" ]
fi

finish cli
