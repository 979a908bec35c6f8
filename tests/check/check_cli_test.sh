#!/usr/bin/env bash
# The command line of quarn-check: findings on standard output, errors on standard error, the
# exit status, the output-name finding, and no file written. Usage: check_cli_test.sh QUARN_CHECK
set -u
source "$(dirname "$0")/../cli_lib.sh" "$1"
check_program=$program

# run NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE EXPECTED_STDERR_FILE -- ARGS...
run() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  "$check_program" "$@" > "$work/got.out" 2> "$work/got.err"
  local status=$?
  if [ "$status" -ne "$want_status" ] || ! cmp -s "$work/got.out" "$want_out" || ! cmp -s "$work/got.err" "$want_err"; then
    fail "$name: status $status (want $want_status)"
    echo "  stdout: $(head -c 400 "$work/got.out")"
    echo "  want:   $(head -c 400 "$want_out")"
    echo "  stderr: $(head -c 200 "$work/got.err")"
  else
    pass
  fi
}

mkdir files && cd files || exit 1
printf '*T\r\nMorning\r\n*\r\n' > clean.dat
printf '*T\r\nRock & Roll\r\n*\r\n*d\r\n' > traps.dat
mkdir folder
cp clean.dat tape.tex
cp clean.dat x
cp clean.dat real.dat
ln -s real.dat link.dat
ln -s real.dat link.tex
: > ../empty
listing() { find . -printf '%p %s %T@\n' | sort; }
listing > ../before

amp="warning: title line 1 \"Rock & Roll\": '&' is a TeX special character: LaTeX stops with an error here; write \\& to print it"
letter="warning: directive line \"*d\": its second character 'd' selects no directive, so the line does nothing (directive letters are capitals: 'D')"
printf 'traps.dat:2: %s\ntraps.dat:4: %s\n' "$amp" "$letter" > ../traps.out
same() {
  printf '%s:1: warning: quarn would write its document to "%s", which is this data file itself, so quarn refuses to run on it: give the data file a name that does not end in "tex", such as one ending in ".dat"\n' "$1" "$2"
}
printf 'usage: quarn-check DATAFILE...\n' > ../usage.err

run "no argument" 2 ../empty ../usage.err --
run "clean file" 0 ../empty ../empty -- clean.dat
run "findings" 1 ../traps.out ../empty -- traps.dat
run "clean and findings" 1 ../traps.out ../empty -- clean.dat traps.dat

printf 'quarn-check: nope.dat: cannot be read: No such file or directory\n' > ../missing.err
run "missing file" 2 ../empty ../missing.err -- nope.dat
printf 'quarn-check: folder: cannot be read: it is a directory\n' > ../folder.err
run "directory" 2 ../empty ../folder.err -- folder
run "findings and a missing file" 2 ../traps.out ../missing.err -- traps.dat nope.dat clean.dat

same tape.tex tape.tex > ../same.out
run "output name is the data file's name" 1 ../same.out ../empty -- tape.tex
same x x > ../same.out
run "one-byte name" 1 ../same.out ../empty -- x
same link.dat link.tex > ../same.out
run "output name links to the data file" 1 ../same.out ../empty -- link.dat
run "a name that is only another file's" 0 ../empty ../empty -- real.dat

listing > ../after
expect "no file written or changed" cmp -s ../before ../after

finish check_cli
