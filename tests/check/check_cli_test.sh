#!/usr/bin/env bash
# The command line of quarn-check: findings on standard output, errors on standard error, the
# exit status, the output-name finding, standard input and pipes, the quotes' encoding, a failed
# write, and no file written. Usage: check_cli_test.sh QUARN_CHECK
set -u
source "$(dirname "$0")/../cli_lib.sh" "$1"
check_program=$program

# run NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE EXPECTED_STDERR_FILE -- ARGS...
run() { expect_run "$@"; }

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
{
  printf 'usage: quarn-check [--encoding sjis|utf8] [--tape Cnn] [--leader SECONDS] DATAFILE...\n'
  printf '       quarn-check --times [--format table|tsv] [--tape Cnn] [--leader SECONDS] DATAFILE...\n'
} > ../usage.err

usage_error quarn-check "no data file named" ../usage.err > ../no_file.err
run "no argument" 2 ../empty ../no_file.err --
run "clean file" 0 ../empty ../empty -- clean.dat
run "findings" 1 ../traps.out ../empty -- traps.dat
run "clean and findings" 1 ../traps.out ../empty -- clean.dat traps.dat

printf 'quarn-check: nope.dat: cannot be read: No such file or directory\n' > ../missing.err
# A file that cannot be read is refused: status 1, as for findings.
run "missing file" 1 ../empty ../missing.err -- nope.dat
printf 'quarn-check: folder: cannot be read: it is a directory\n' > ../folder.err
run "directory" 1 ../empty ../folder.err -- folder
run "findings and a missing file" 1 ../traps.out ../missing.err -- traps.dat nope.dat clean.dat

same tape.tex tape.tex > ../same.out
run "output name is the data file's name" 1 ../same.out ../empty -- tape.tex
same x x > ../same.out
run "one-byte name" 1 ../same.out ../empty -- x
same link.dat link.tex > ../same.out
run "output name links to the data file" 1 ../same.out ../empty -- link.dat
run "a name that is only another file's" 0 ../empty ../empty -- real.dat

# Standard input as "-", and a pipe named as a file.
sed 's/^traps\.dat:/(standard input):/' ../traps.out > ../stdin.out
run "standard input" 1 ../stdin.out ../empty -- - < traps.dat
# /dev/stdin, terminals and /dev/full below are POSIX's; the Windows console has its own test.
if [ -z "$windows" ]; then
  sed 's/^traps\.dat:/\/dev\/stdin:/' ../traps.out > ../pipe.out
  # shellcheck disable=SC2002 # a pipe on purpose
  cat traps.dat | "$check_program" /dev/stdin > ../got.out 2> ../got.err
  expect "a pipe is read whole" cmp -s ../got.out ../pipe.out
  expect "a pipe: nothing on standard error" [ ! -s ../got.err ]
fi

# The quotes in UTF-8 on request or under a UTF-8 locale, into a file as on a terminal, else in
# Shift-JIS: 夏 & あ.
printf '*T\r\n\x89\xC4 & \x82\xA0\r\n*\r\n' > ../kana.dat
kana="warning: title line 1 \"%s\": '&' is a TeX special character: LaTeX stops with an error here; write \\& to print it\n"
# shellcheck disable=SC2059
printf "../kana.dat:2: $kana" $'\xE5\xA4\x8F & \xE3\x81\x82' > ../kana_utf8.out
# shellcheck disable=SC2059
printf "../kana.dat:2: $kana" $'\x89\xC4 & \x82\xA0' > ../kana_sjis.out
run "quotes in UTF-8" 1 ../kana_utf8.out ../empty -- --encoding=utf8 ../kana.dat
run "quotes in Shift-JIS" 1 ../kana_sjis.out ../empty -- --encoding=sjis ../kana.dat
LC_ALL=C run "quotes in Shift-JIS into a file, C locale" 1 ../kana_sjis.out ../empty -- ../kana.dat
if [ -z "$windows" ]; then
  LC_ALL=C.UTF-8 run "quotes in UTF-8 into a file, UTF-8 locale" 1 ../kana_utf8.out ../empty -- ../kana.dat
fi

# On a terminal (a pseudo-terminal from script(1)), the locale decides; the terminal adds CR.
if [ -z "$windows" ] && command -v script > /dev/null && locale -a 2> /dev/null | grep -qix 'c.utf-\?8'; then
  tty_run() { LC_ALL=$1 script -qec "$check_program ../kana.dat" /dev/null | tr -d '\r'; }
  expect "UTF-8 on a UTF-8 terminal" cmp -s <(tty_run C.UTF-8) ../kana_utf8.out
  expect "Shift-JIS on a C terminal" cmp -s <(tty_run C) ../kana_sjis.out
fi

# A full output: a message and status 2.
printf 'quarn-check: cannot write the findings: No space left on device\n' > ../full.err
if [ -w /dev/full ] && [ -z "$windows" ]; then
  "$check_program" traps.dat > /dev/full 2> ../got.err
  expect "full output: status 2" [ $? -eq 2 ]
  expect "full output: message" cmp -s ../got.err ../full.err
fi

# Options.
usage_error quarn-check "unknown option --fix" ../usage.err > ../option.err
run "unknown option" 2 ../empty ../option.err -- --fix traps.dat
printf 'quarn-check (quarn) %s\n' "$version" > ../version.out
run "version" 0 ../version.out ../empty -- --version
"$check_program" --help > ../got.out 2> ../got.err
expect "help: usage first" [ "$(head -n 2 ../got.out)" = "$(cat ../usage.err)" ]
expect "help: nothing on standard error" [ ! -s ../got.err ]
printf 'quarn-check: -x: cannot be read: No such file or directory\n' > ../dash.err
run "a name that starts with '-' after --" 1 ../empty ../dash.err -- -- -x

listing > ../after
expect "no file written or changed" cmp -s ../before ../after

finish check_cli
