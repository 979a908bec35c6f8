#!/usr/bin/env bash
# The Windows programs' texts in a console, under Wine on a terminal (script's pseudo-terminal,
# which Wine's console draws on in UTF-8): whether the console's output code page is 932 or
# 65001 (a UTF-8 Windows Terminal), quarn's messages and quarn-check's findings (Shift-JIS) and
# quarn-convert's (UTF-8, with a file name given in CP932) must show as the text they are. A
# redirected output keeping its bytes is the other tests' part.
# Usage: console_test.sh WINE DIR QUARN.exe QUARN-CHECK.exe QUARN-CONVERT.exe
set -u
wine=$1 dir=$2 quarn=$3 quarn_check=$4 quarn_convert=$5
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0

# The Windows name of a file here, for cmd.
windows_name() { printf 'Z:%s' "$1" | tr / '\\'; }
# shown CODE_PAGE COMMAND...: what the console shows for the commands, run by cmd with that code
# page, as plain UTF-8 lines (the terminal's cursor moves and colours taken out).
shown() {
  local code_page=$1
  shift
  env LC_ALL="$wine_locale" script -qec "stty cols 250; '$wine' cmd /c 'chcp $code_page > nul & $*'" /dev/null < /dev/null |
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g'
}
expect() {  # expect NAME WANT_FILE GOT_FILE
  if cmp -s "$2" "$3"; then
    passed=$((passed + 1))
  else
    echo "FAIL $1"
    echo "  shown: $(head -c 300 "$3")"
    echo "  want:  $(head -c 300 "$2")"
    failed=$((failed + 1))
  fi
}

printf '*T\r\n\x83\x8D\x83\x62\x83\x4E & Roll\r\n*\r\n' > traps.dat
# ファイル "none.dat" が開けません.
printf '\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab "none.dat" \xe3\x81\x8c\xe9\x96\x8b\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93.\n' > want_quarn
# The finding quotes ロック from the data file.
printf '%s\n' "traps.dat:2: warning: title line 1 \"$(printf '\xe3\x83\xad\xe3\x83\x83\xe3\x82\xaf') & Roll\": '&' is a TeX special character: LaTeX stops with an error here; write \\& to print it" > want_check
for code_page in 932 65001; do
  shown "$code_page" "$(windows_name "$quarn") none.dat" > got_quarn
  expect "quarn's message on code page $code_page" want_quarn got_quarn
  shown "$code_page" "$(windows_name "$quarn_check") traps.dat" > got_check
  expect "quarn-check's finding on code page $code_page" want_check got_check
done
# quarn-convert on a UTF-8 file named 曲.txt holding ㄅ, which Shift-JIS lacks: its message
# names the file and quotes the character.
kyoku=$'\xe6\x9b\xb2'
printf 'x\xe3\x84\x85\n' > "$kyoku.txt"
printf '%s.txt:1:2: error: U+3105 '"'"'\xe3\x84\x85'"'"' ' "$kyoku" > want_start
for code_page in 932 65001; do
  shown "$code_page" "$(windows_name "$quarn_convert") $kyoku.txt" > got_convert
  head -c "$(wc -c < want_start)" got_convert > got_start
  expect "quarn-convert's message on code page $code_page" want_start got_start
done
echo "console: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
