# Shared by the command-line test scripts, which source it with the program under test as $1:
# that program's full path in $program, a scratch directory to work in (removed at the end),
# pass and fail counting, and quarn's console texts byte for byte, Shift-JIS.
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0
# Set where the program under test is a Windows program run under Wine: file names then reach it
# through UTF-16, and the POSIX-only cases (links, /dev/full, names that are no text) are left out.
windows=${QUARN_TEST_WINDOWS:-}

# The version, as the build has it (CMake passes project()'s VERSION): never spelled in a test.
version=${QUARN_VERSION:?QUARN_VERSION is set by ctest: run the tests through ctest}

pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
expect() {  # expect NAME CONDITION...: passes when the condition holds
  local name=$1
  shift
  if "$@"; then pass; else fail "$name"; fi
}
# expect_run NAME STATUS WANT_STDOUT WANT_STDERR -- ARGS...: runs the program under test with
# ARGS and passes when its status and both outputs are exactly the wanted ones (a file each;
# /dev/null for none), else shows how they differ.
expect_run() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  "$program" "$@" > "$work/got.out" 2> "$work/got.err"
  local status=$?
  if [ "$status" -ne "$want_status" ] || ! cmp -s "$work/got.out" "$want_out" || ! cmp -s "$work/got.err" "$want_err"; then
    fail "$name: status $status (want $want_status)"
    diff "$work/got.out" "$want_out" | head -n 10
    diff "$work/got.err" "$want_err" | head -n 10
  else
    pass
  fi
}
# usage_error PROGRAM TEXT USAGE_FILE: a companion program's usage error on standard error, the
# same form in every one of them.
usage_error() {
  printf '%s: error: %s\n' "$1" "$2"
  cat "$3"
  printf "Try '%s --help' for more.\n" "$1"
}
finish() {  # finish SUITE: the closing line, and the suite's outcome as the status
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

printf 'Vornalet quarn [Version %s] (C) the quarn authors\n' "$version" > banner.txt
printf 'quarn [Version %s] \n\nUsage : quarn <datafile.dat>\n' "$version" > usage.txt
# ファイル "%s" が開けません.  /  ファイルが開けません.
data_error() { printf '\x83t\x83@\x83C\x83\x8B "%s" \x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.\n' "$1"; }
printf '\x83t\x83@\x83C\x83\x8B\x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.\n' > output_error.txt
# 出力ファイル "%s" はデータファイルと同じファイルです.
same_error() {
  printf '\x8Fo\x97\xCD\x83t\x83@\x83C\x83\x8B "%s" \x82\xCD\x83f\x81[\x83^\x83t\x83@\x83C\x83\x8B' "$1"
  printf '\x82\xC6\x93\xAF\x82\xB6\x83t\x83@\x83C\x83\x8B\x82\xC5\x82\xB7.\n'
}
