#!/usr/bin/env bash
# quarn-sheet as a Windows user gets it: the release zip packed and unpacked, and the program run
# from its bin folder under Wine with a Japanese data file and output name. A bundled template
# by its bare name is found in share\quarn\templates beside bin, quarn-check beside the program;
# then typeset with stand-ins for platex and dvipdfmx (tex_stand_in.exe, which record how they
# were started): the tools' command lines in a temporary directory of quarn-sheet's own, the
# PDF copied into place under its Japanese name, and the temporary directory gone.
# Usage: sheet_archive_test.sh CPACK CMAKE CPACK_CONFIG TEX_STAND_IN.exe WINE DIR
set -u
# The program under test is the unpacked one, started through run.sh as every Wine test's is.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../cli_lib.sh" "$here/run.sh"
cpack=$1 cmake=$2 config=$3 stand_in=$4 wine=$5 dir=$6

"$cpack" -G ZIP -B "$work/pack" --config "$config" > pack.log 2>&1
expect "the zip is packed" [ $? -eq 0 ]
zips=("$work"/pack/quarn-*-win64.zip)
mkdir unpacked
(cd unpacked && "$cmake" -E tar xf "${zips[0]}")
tops=("$work"/unpacked/quarn-*-win64)
top=${tops[0]}
for file in bin/quarn-sheet.exe bin/quarn-check.exe share/quarn/templates/a4-6up.tpl \
  share/quarn/templates/letter-2x20.tpl doc/quarn-sheet.txt; do
  expect "the zip holds $file" [ -s "$top/$file" ]
done
sheet() { bash "$here/run.sh" "$wine" "$dir" "$top/bin/quarn-sheet.exe" "$@"; }

# 夏の テープ.dat, with a directive line that selects nothing for quarn-check to find.
name=$'\xe5\xa4\x8f\xe3\x81\xae \xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97'
sjis=$'\x89\xc4\x82\xcc \x83\x65\x81\x5b\x83\x76'
mkdir data
cd data || exit 1
printf '*T\r\nMorning\r\n*\r\n*X\r\n' > "$name.dat"
sheet --template a4-6up --tex -o "$name.tex" "$name.dat" > got.out 2> got.err
expect "a bundled template by its name: status" [ $? -eq 0 ]
printf 'quarn-sheet: wrote %s.tex (1 tape on 1 page)\n   1  page 1  %s.dat\n' "$sjis" "$sjis" > want.out
expect "a bundled template by its name: the message" cmp -s got.out want.out
expect "the document under the Japanese name" grep -q '^% Tape 1: the card of ' "$name.tex"
expect "quarn-check beside it found and its finding shown" \
  env LC_ALL=C grep -qF "$sjis.dat:4: warning: directive line" got.err
expect "the template's note" grep -qx 'quarn-sheet: note: the template has no cells for seals; seals are left out' got.err

windows_name() { printf 'Z:%s' "$1" | tr / '\134'; }
mkdir "$work/tools"
for tool in platex dvipdfmx; do cp "$stand_in" "$work/tools/$tool.exe"; done
export QUARN_STAND_IN_LOG WINEPATH
QUARN_STAND_IN_LOG=$(windows_name "$work/stand-in.log")
WINEPATH=$(windows_name "$work/tools")
sheet --template a4-6up -o "$name.pdf" "$name.dat" > got.out 2> /dev/null
expect "typeset: status" [ $? -eq 0 ]
printf 'quarn-sheet: wrote %s.pdf (1 tape on 1 page)\n   1  page 1  %s.dat\n' "$sjis" "$sjis" > want.out
expect "typeset: the message" cmp -s got.out want.out
expect "the PDF is dvipdfmx's, under the Japanese name" [ "$(cat "$name.pdf")" = "%PDF-1.5 stand-in" ]
expect "no temporary file left" test -z "$(find . -name '*quarn-sheet-part*')"
temporary=$(sed -n '1s/.* in //p' "$work/stand-in.log" | tr -d '\r')
scratch="TMPDIR=$temporary TEMP=$temporary TMP=$temporary"
# dvipdfmx runs apart, in a directory of its own beside a copy of the checked DVI file.
conversion=$(sed -n '2s/.* in //p' "$work/stand-in.log" | tr -d '\r')
converting="TMPDIR=$conversion TEMP=$conversion TMP=$conversion"
{
  printf 'platex <-kanji=sjis> <-no-shell-escape> <-interaction=nonstopmode> <-halt-on-error> <sheet.tex>'
  printf ' guess_input_kanji_encoding=0 openin_any=p openout_any=p %s in %s\n' "$scratch" "$temporary"
  printf 'dvipdfmx <-f> <quarn-ipaex.map> <-o> <sheet.pdf> <sheet.dvi> openin_any=p openout_any=p %s in %s\n' \
    "$converting" "$conversion"
} > want.log
if cmp -s "$work/stand-in.log" want.log; then pass; else
  fail "the tools' command lines"
  diff "$work/stand-in.log" want.log | head -6
fi
case $conversion in
  *'\quarn-dvipdfmx.'??????) pass ;;
  *) fail "dvipdfmx's own directory's name: $conversion" ;;
esac
case $temporary in
  *'\quarn-sheet.'??????) pass ;;
  *) fail "the temporary directory's name: $temporary" ;;
esac
# shellcheck source-path=SCRIPTDIR
source "$here/env.sh"
gone=$(env LC_ALL="$wine_locale" "$wine" winepath -u "$temporary" 2> /dev/null)
[ -n "$gone" ] && [ ! -e "$gone" ]
expect "the temporary directory is gone" [ $? -eq 0 ]
finish sheet_archive
