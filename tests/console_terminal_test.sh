#!/usr/bin/env bash
# quarn's console texts as a user sees them: on a terminal (script's pseudo-terminal) with a
# UTF-8 locale they come in UTF-8, the data file's name kept as the bytes it was given; on a
# terminal with another locale, and into a pipe whatever the locale, they are the Shift-JIS
# bytes. The UTF-8 texts are iconv's reading of the Shift-JIS ones.
# Usage: console_terminal_test.sh QUARN
set -u
quarn=$(realpath "$1")
command -v script >/dev/null 2>&1 || { echo "script is missing (Debian package: util-linux)"; exit 77; }
command -v iconv >/dev/null 2>&1 || { echo "iconv is missing (Debian package: libc-bin)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

# on_terminal LOCALE ARGUMENT...: what quarn writes to a terminal, its line ends as quarn wrote them.
on_terminal() {
  local locale=$1
  shift
  local command="env -u LC_ALL -u LC_CTYPE LANG=$locale '$quarn'"
  for argument in "$@"; do command+=" '$argument'"; done
  script -qec "$command" /dev/null < /dev/null | sed 's/\r$//'
}
expect() {  # expect NAME WANT_FILE GOT_FILE
  if cmp -s "$2" "$3"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "  got:  $(od -An -c "$3" | head -4)"
    echo "  want: $(od -An -c "$2" | head -4)"
    failed=1
  fi
}

name=$'\x8b\xc8 n\xc3\xa9.DAT'  # 曲 in Shift-JIS, then é in UTF-8: bytes the console gave
# ファイル " が開けません.
sjis_open_head=$'\x83t\x83@\x83C\x83\x8b "'
sjis_open_tail=$'" \x82\xaa\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1.\n'
printf '%s%s%s' "$sjis_open_head" "$name" "$sjis_open_tail" > want_sjis_open
{ printf '%s' "$sjis_open_head" | iconv -f CP932 -t UTF-8; printf '%s' "$name"
  printf '%s' "$sjis_open_tail" | iconv -f CP932 -t UTF-8; } > want_utf8_open
printf 'quarn [Version %s] \n\nUsage : quarn <datafile.dat>\n' "${QUARN_VERSION:-1.06}" > want_usage

on_terminal C.UTF-8 "$name" > got; expect "missing file, UTF-8 terminal" want_utf8_open got
on_terminal ja_JP.utf8 "$name" > got; expect "missing file, ja_JP.utf8 terminal" want_utf8_open got
on_terminal C "$name" > got; expect "missing file, C terminal" want_sjis_open got
on_terminal ja_JP.SJIS "$name" > got; expect "missing file, ja_JP.SJIS terminal" want_sjis_open got
env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 "$quarn" "$name" > got; expect "missing file, pipe" want_sjis_open got
on_terminal C.UTF-8 > got; expect "usage, UTF-8 terminal" want_usage got

# A data file whose output is its own name: 出力ファイル "X.tex" はデータファイルと同じファイルです.
printf '*T\r\nX\r\n*\r\n' > X.tex
sjis_same=$'\x8fo\x97\xcd\x83t\x83@\x83C\x83\x8b "X.tex" \x82\xcd\x83f\x81[\x83^\x83t\x83@\x83C\x83\x8b\x82\xc6\x93\xaf\x82\xb6\x83t\x83@\x83C\x83\x8b\x82\xc5\x82\xb7.\n'
printf '%s' "$sjis_same" | iconv -f CP932 -t UTF-8 > want_utf8_same
on_terminal C.UTF-8 X.tex > got; expect "same file, UTF-8 terminal" want_utf8_same got

exit $failed
