#!/usr/bin/env bash
# One UTF-8 data file gives every companion the same tape as its Shift-JIS form (made here by
# iconv): quarn-check's findings, the --times report, quarn-catalog's CSV, and with "typeset"
# quarn-pdf's and quarn-sheet's PDF texts; each says the one note that it read a conversion.
# Usage: family_cli_test.sh BIN_DIR [typeset]. The typeset part is skipped (77) without platex.
set -u
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/../cli_lib.sh" "$bin/quarn-check"
typeset=${2:-}
if [ -n "$typeset" ] && ! { command -v platex && command -v pdftotext; } > /dev/null; then
  echo "platex or pdftotext not found (Debian: texlive-lang-japanese, poppler-utils)"
  [ -z "${QUARN_REQUIRE_TYPESET:-}" ] || exit 1
  exit 77
fi

mkdir utf8 sjis
# The times as people write them in Japanese: 4分32秒, in full-width brackets, in full-width
# digits, and the README's own line after a full-width space.
printf '%s\n' '*T' '夜のドライブ' '*' '*A' 'Highway 4分32秒' 'Tunnel （4:32）' 'Coast ４:３２' \
  '夜のドライブ　4分12秒' '*' '*B' 'Home 3:00' '*' > utf8/TAPE.DAT
iconv -f UTF-8 -t CP932 utf8/TAPE.DAT | sed 's/$/\r/' > sjis/TAPE.DAT
note='TAPE.DAT: note: UTF-8 text, read as converted to Shift-JIS'

# same NAME ARGS...: the program's status and standard output on the UTF-8 file equal those on
# the Shift-JIS file; its standard error is the note, then the Shift-JIS run's.
same() {
  local name=$1
  shift
  (cd sjis && "$@" > ../sjis.out 2> ../sjis.err; echo $? > ../sjis.status)
  (cd utf8 && "$@" > ../utf8.out 2> ../utf8.err; echo $? > ../utf8.status)
  { echo "$note"; cat sjis.err; } > want.err
  expect "$name: the same status" cmp -s sjis.status utf8.status
  expect "$name: the same output" cmp -s sjis.out utf8.out
  expect "$name: the note, then the same messages" cmp -s want.err utf8.err
}

if [ -z "$typeset" ]; then
  same "quarn-check" "$bin/quarn-check" TAPE.DAT
  same "quarn-check --times" "$bin/quarn-check" --times --format tsv TAPE.DAT
  # Worked out by hand: side A 4:32 three times and 4:12 (1068 s), side B 3:00; the shortest
  # tape is a C46, 23:00 a side less the 0:10 leader.
  printf 'TAPE.DAT\tA\t4\t0\t1068\tC46\t1370\tfits\t302\nTAPE.DAT\tB\t1\t0\t180\tC46\t1370\tfits\t1190\n' > want.tsv
  expect "--times counts every time of the UTF-8 file" cmp -s <(sed 1d utf8.out) want.tsv
  same "quarn-catalog" "$bin/quarn-catalog" --csv ../out.csv TAPE.DAT
  (cd sjis && "$bin/quarn-catalog" --csv ../sjis.csv TAPE.DAT 2> /dev/null)
  (cd utf8 && "$bin/quarn-catalog" --csv ../utf8.csv TAPE.DAT 2> /dev/null)
  expect "quarn-catalog: the same CSV" cmp -s sjis.csv utf8.csv
  # A character without a Shift-JIS form refuses the file, at its line and column, status 1.
  mkdir bad
  printf '*T\nSongs \xf0\x9f\x8e\xb5\n*\n' > bad/BAD.DAT
  printf "BAD.DAT:2:7: error: U+1F3B5 '\xf0\x9f\x8e\xb5' (MUSICAL NOTE) has no Shift-JIS form; leave it out or write it with other characters\n" > bad.err
  for args in "" "--times"; do
    # shellcheck disable=SC2086 # no option, or the one
    (cd bad && "$bin/quarn-check" $args BAD.DAT > ../bad.out 2> ../got.err; echo $? > ../bad.status)
    expect "quarn-check $args: a file that does not convert is refused" [ "$(cat bad.status)" = 1 ]
    expect "quarn-check $args: with the conversion's error" cmp -s bad.err got.err
  done
  (cd bad && "$bin/quarn-sheet" -o ../bad.pdf BAD.DAT > /dev/null 2> ../got.err; echo $? > ../bad.status)
  { cat bad.err; echo "BAD.DAT: error: UTF-8 text that does not convert to Shift-JIS"; echo "quarn-sheet: nothing written"; } > want.err
  expect "quarn-sheet: a file that does not convert is refused, nothing written" [ "$(cat bad.status)" = 1 -a ! -e bad.pdf ]
  expect "quarn-sheet: with the conversion's error" cmp -s want.err got.err
  finish "label family"
  exit
fi

# The typeset programs: the same text in both PDFs.
same "quarn-pdf" "$bin/quarn-pdf" TAPE.DAT
expect "quarn-pdf: a PDF from each" test -s sjis/TAPE.pdf -a -s utf8/TAPE.pdf
expect "quarn-pdf: the same text" cmp -s <(pdftotext sjis/TAPE.pdf -) <(pdftotext utf8/TAPE.pdf -)
expect "quarn-pdf: the text of the tape" grep -q '夜のドライブ' <(pdftotext utf8/TAPE.pdf -)
same "quarn-sheet" "$bin/quarn-sheet" -o ../sheet.pdf TAPE.DAT
(cd sjis && "$bin/quarn-sheet" -o ../sjis-sheet.pdf TAPE.DAT > /dev/null 2>&1)
(cd utf8 && "$bin/quarn-sheet" -o ../utf8-sheet.pdf TAPE.DAT > /dev/null 2>&1)
expect "quarn-sheet: a PDF from each" test -s sjis-sheet.pdf -a -s utf8-sheet.pdf
expect "quarn-sheet: the same text" cmp -s <(pdftotext sjis-sheet.pdf -) <(pdftotext utf8-sheet.pdf -)
expect "quarn-sheet: the text of the tape" grep -q 'Highway' <(pdftotext utf8-sheet.pdf -)
finish "label family typeset"
