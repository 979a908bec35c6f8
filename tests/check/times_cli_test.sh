#!/usr/bin/env bash
# quarn-check's tape times on the command line: the --times table and its tab-separated form, the
# tape named by --tape or by the file, the leader, the overrun warning of a normal run, the exit
# status, wrong options, and the bundled examples. Usage: times_cli_test.sh QUARN_CHECK EXAMPLES_DIR
set -u
examples=$(cd "$2" && pwd)
source "$(dirname "$0")/../cli_lib.sh" "$1"
check_program=$program

# run NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE EXPECTED_STDERR_FILE -- ARGS...
run() { expect_run "$@"; }

mkdir files && cd files || exit 1
: > ../empty
# Side A fits a C60 to the second (10:00 + 10:00 + 9:50 = 29:50, the leader's 0:10 off 30:00);
# side B has a track whose time is only in its comment.
printf '*A\r\nOne 10:00\r\nTwo (10:00)\r\nThree 9:50\r\n*\r\n*B\r\nFour 4\x95\xAA00\x95\x62\r\nJingle %% 0:20 <c\\>\r\n*\r\n' > full.dat
# One second longer on side A, on a C60 that the file names.
printf '%% tape: C60\r\n*A\r\nOne 10:00\r\nTwo 10:00\r\nThree 9:51\r\n*\r\n' > over.dat
# Two lines without a time.
printf '*A\r\nOne 4:00\r\nTwo\r\n24:7 Love\r\n*\r\n' > part.dat
printf '%% tape: SA90\r\n*A\r\nOne 4:00\r\n*\r\n' > badtape.dat

cat > ../table.out <<'EOF'
FILE      SIDE  LINES  UNTIMED   TIME  TAPE  RESULT
full.dat  A         3        0  29:50  C60   fits, 0:00 to spare
full.dat  B         2        0   4:20  C60   fits, 25:30 to spare
EOF
run "a list that fits" 0 ../table.out ../empty -- --times full.dat

cat > ../two.out <<'EOF'
FILE      SIDE  LINES  UNTIMED   TIME  TAPE  RESULT
full.dat  A         3        0  29:50  C60   fits, 0:00 to spare
full.dat  B         2        0   4:20  C60   fits, 25:30 to spare
over.dat  A         3        0  29:51  C60   0:01 over: move a track to side B, which has 29:50 to spare (line 5's 9:51 is the shortest), or use a C64, the shortest tape that holds both sides as they are
over.dat  B         0        0   0:00  C60   fits, 29:50 to spare
part.dat  A         3        2   4:00  C46   at least 4:00, 2 lines untimed
part.dat  B         0        0   0:00  C46   fits, 22:50 to spare
EOF
run "one second too long for a C60, and untimed lines" 1 ../two.out ../empty -- --times full.dat over.dat part.dat

{
  printf 'file\tside\tlines\tuntimed\tseconds\ttape\ttape_seconds\tresult\tleft_seconds\n'
  printf 'full.dat\tA\t3\t0\t1790\tC90\t2700\tfits\t910\n'
  printf 'full.dat\tB\t2\t0\t260\tC90\t2700\tfits\t2440\n'
  printf 'part.dat\tA\t3\t2\t240\tC90\t2700\tuntimed\t2460\n'
  printf 'part.dat\tB\t0\t0\t0\tC90\t2700\tfits\t2700\n'
} > ../tsv.out
run "tab-separated, a named tape, no leader" 1 ../tsv.out ../empty -- --times --format tsv --tape C90 --leader 0 full.dat part.dat
run "the options' = forms" 1 ../tsv.out ../empty -- --times --format=tsv --tape=c90 --leader=0 full.dat part.dat

# The shortest standard tape for side A's 29:51 is a C64, unless the file or --tape names one.
printf 'over.dat\tA\t3\t0\t1791\tC64\t1910\tfits\t119\n' > ../over.tsv
"$check_program" --times --format tsv --tape C64 over.dat > ../got.out 2> ../got.err
expect "--tape before the file's tape line" [ "$(sed -n 2p ../got.out)" = "$(cat ../over.tsv)" ]
sed 1d over.dat > notape.dat
"$check_program" --times --format tsv notape.dat > ../got.out 2> ../got.err
expect "the shortest tape that fits" [ "$(sed -n 2p ../got.out | sed 's/^notape/over/')" = "$(cat ../over.tsv)" ]

# The normal run warns of the overrun, on the line that passes the end of the tape.
over="over.dat:5: warning: side A's timed lines come to 29:51, 0:01 over what a side of the C60 named on line 1 holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: move a track to side B, which has 29:50 to spare (line 5's 9:51 is the shortest), or use a C64, the shortest tape that holds both sides as they are"
printf '%s\n' "$over" > ../over.out
run "overrun warning" 1 ../over.out ../empty -- over.dat
run "no overrun with a shorter leader" 0 ../empty ../empty -- --leader 9 over.dat
run "no overrun on a longer tape" 0 ../empty ../empty -- --tape C64 full.dat over.dat
printf 'full.dat:4: warning: side A'"'"'s timed lines come to 29:50, 0:10 over what a side of the C60 that --tape names holds (29:40 after a 0:20 leader); this is the first line past the end of the tape: move a track to side B, which has 25:20 to spare (line 4'"'"'s 9:50 is the shortest), or use a C64, the shortest tape that holds both sides as they are\n' > ../leader.out
run "--tape and a longer leader" 1 ../leader.out ../empty -- --tape C60 --leader 20 full.dat

# A tape line that names no tape: a finding in a normal run, a warning on standard error with --times.
printf '%s\n' "badtape.dat:1: warning: comment line \"% tape: SA90\" names no tape: write the tape's length as a 'C' and the minutes of both sides, such as \"% tape: C60\"" > ../badtape.err
run "tape line without a tape" 1 ../badtape.err ../empty -- badtape.dat
cat > ../badtape.out <<'EOF'
FILE         SIDE  LINES  UNTIMED  TIME  TAPE  RESULT
badtape.dat  A         1        0  4:00  C46   fits, 18:50 to spare
badtape.dat  B         0        0  0:00  C46   fits, 22:50 to spare
EOF
run "tape line without a tape, --times" 0 ../badtape.out ../badtape.err -- --times badtape.dat

# Standard input, and a file that cannot be read among others.
cat > ../stdin.out <<'EOF'
FILE              SIDE  LINES  UNTIMED   TIME  TAPE  RESULT
(standard input)  A         3        0  29:50  C60   fits, 0:00 to spare
(standard input)  B         2        0   4:20  C60   fits, 25:30 to spare
EOF
run "standard input" 0 ../stdin.out ../empty -- --times - < full.dat
printf 'quarn-check: nope.dat: cannot be read: No such file or directory\n' > ../missing.err
run "a missing file among others" 1 ../table.out ../missing.err -- --times nope.dat full.dat

# Wrong options: the value named back.
usage() { "$check_program" --help | sed -n 1,2p > ../usage.txt; }
usage
tape="--tape needs a tape such as C60, not"
leader="--leader needs the seconds of the leader, 0 to 3600, not"
for bad in "--tape X60|$tape 'X60'" "--tape C0|$tape 'C0'" "--tape|$tape 'full.dat'" \
           "--leader ten|$leader 'ten'" "--leader 3601|$leader '3601'" "--leader -1|$leader '-1'" \
           "--times --format xml|--format needs table or tsv, not 'xml'"; do
  args=${bad%%|*}
  usage_error quarn-check "${bad#*|}" ../usage.txt > ../bad.err
  # shellcheck disable=SC2086 # the option and its value as two words
  run "wrong option: $args" 2 ../empty ../bad.err -- $args full.dat
done
usage_error quarn-check "--format goes with --times" ../usage.txt > ../bad.err
run "--format without --times" 2 ../empty ../bad.err -- --format tsv full.dat

# The bundled examples: each side's total and its tape; MIXTAPE.DAT is timed in full.
"$check_program" --times "$examples"/*.DAT > ../got.out 2> ../got.err
expect "examples: status 1 (the other examples have no times)" [ $? -eq 1 ]
expect "examples: nothing on standard error" [ ! -s ../got.err ]
data_files=("$examples"/*.DAT)
expect "examples: two rows a file and the heading" [ "$(wc -l < ../got.out)" -eq $((2 * ${#data_files[@]} + 1)) ]
"$check_program" --times --format tsv "$examples"/MIXTAPE.DAT > ../got.out 2> ../got.err
expect "MIXTAPE.DAT: every side fits" [ $? -eq 0 ]
printf '%s\n' "$examples/MIXTAPE.DAT	A	6	0	1790	C60	1790	fits	0" \
  "$examples/MIXTAPE.DAT	B	5	0	1095	C60	1790	fits	695" > ../mixtape.tsv
expect "MIXTAPE.DAT: side A fits a C60 to the second" cmp -s <(sed 1d ../got.out) ../mixtape.tsv
run "MIXTAPE.DAT: no finding" 0 ../empty ../empty -- "$examples"/MIXTAPE.DAT

finish times_cli
