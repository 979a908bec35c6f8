#!/usr/bin/env bash
# The companions' messages follow the locale alone: under a UTF-8 locale a data file's Japanese
# text is quoted in UTF-8 into a pipe as on a terminal, under the C locale in the data file's
# Shift-JIS. The texts wanted are iconv's reading of the Shift-JIS ones.
# Usage: messages_locale_test.sh QUARN_CHECK QUARN_IMPORT
set -u
source "$(dirname "$0")/../cli_lib.sh" "$1"
check=$program
import=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

# 夏 & あ in a title, and a "% tape:" line that names no tape (the --times warning).
printf '%% tape: \x89\xC4\r\n*T\r\n\x89\xC4 & \x82\xA0\r\n*\r\n' > kana.dat
long=$(printf '\x89\xC4%.0s' $(seq 38))  # 38 times 夏: too wide for a track's box
printf '%s 3:00\r\n' "$long" | iconv -f CP932 -t UTF-8 > list.txt

# in_locale LOCALE PROGRAM ARGS...: the program's standard output and error, through a pipe.
in_locale() {
  local locale=$1
  shift
  env -u LC_ALL -u LC_CTYPE LANG="$locale" "$@" 2>&1 | cat
}
# utf8 FILE: the Shift-JIS FILE as UTF-8.
utf8() { iconv -f CP932 -t UTF-8 "$1"; }

printf 'kana.dat:1: warning: comment line "%% tape: \x89\xC4" names no tape: write the tape'"'"'s length as a '"'"'C'"'"' and the minutes of both sides, such as "%% tape: C60"\n' > want_tape_sjis
printf 'kana.dat:3: warning: title line 1 "\x89\xC4 & \x82\xA0": '"'"'&'"'"' is a TeX special character: LaTeX stops with an error here; write \\& to print it\n' > want_amp_sjis
utf8 want_tape_sjis > want_tape_utf8
utf8 want_amp_sjis > want_amp_utf8

for locale in C.UTF-8 en_US.utf8 C; do
  case $locale in C) enc=sjis ;; *) enc=utf8 ;; esac
  in_locale "$locale" "$check" kana.dat > got
  expect "quarn-check's findings into a pipe, LANG=$locale: $enc" \
    cmp -s got <(cat "want_tape_$enc" "want_amp_$enc")
  in_locale "$locale" "$check" --times kana.dat > got
  expect "quarn-check --times's warning into a pipe, LANG=$locale: $enc" \
    cmp -s <(head -n 1 got) "want_tape_$enc"
  in_locale "$locale" "$import" -o - list.txt > got
  grep -a 'too wide' got > got_finding
  printf '(standard output):4: warning: side A track 1 "%s \\hfill 3:00" is too wide' "$long" > want_sjis
  utf8 want_sjis > want_utf8
  expect "quarn-import's findings into a pipe, LANG=$locale: $enc" \
    cmp -s <(head -c "$(wc -c < "want_$enc")" got_finding) "want_$enc"
done
# --encoding still chooses, whatever the locale.
in_locale C.UTF-8 "$check" --encoding=sjis kana.dat > got
expect "--encoding=sjis under a UTF-8 locale" cmp -s got <(cat want_tape_sjis want_amp_sjis)
in_locale C "$check" --encoding=utf8 kana.dat > got
expect "--encoding=utf8 under the C locale" cmp -s got <(cat want_tape_utf8 want_amp_utf8)

finish messages_locale
