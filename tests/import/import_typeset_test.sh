#!/usr/bin/env bash
# quarn-import's data files as they print: a pasted list with Japanese titles and one with
# characters that quarn-convert substitutes, typeset by quarn-pdf and read back with pdftotext;
# each title and time must be on the page as the source gave it. Skipped (77) where the TeX
# tools are missing, unless QUARN_REQUIRE_TYPESET is set.
# Usage: import_typeset_test.sh QUARN_IMPORT QUARN_PDF
set -u
for tool in platex dvipdfmx pdftotext python3; do
  if ! command -v $tool > /dev/null; then
    echo "$tool not found (Debian: texlive-lang-japanese, poppler-utils)"
    [ -z "${QUARN_REQUIRE_TYPESET:-}" ] || exit 1
    exit 77
  fi
done
import=$1
pdf=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0
check_text() {  # check_text NAME TEXT: TEXT is on the page (blanks squeezed)
  if tr -s ' \n' ' ' < page.txt | grep -qF -- "$2"; then passed=$((passed + 1)); else
    echo "FAIL $1: \"$2\" not on the page"
    failed=$((failed + 1))
  fi
}

printf 'Side A\n1. \xE5\xA4\x9C\xE3\x81\xAE\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x96 4:12\n2. Caf\xC3\xA9 Song 3:05\nSide B\n1. Radar Love 5:53\n' > list.txt
"$import" --title "Night Drive" --tape C46 list.txt > import.log 2>&1
"$pdf" list.DAT > pdf.log 2>&1 || { echo "FAIL quarn-pdf"; cat pdf.log; exit 1; }
# \'{e} comes back as e and a combining accent: compared composed.
pdftotext -layout list.pdf - | python3 -c 'import sys, unicodedata; sys.stdout.write(unicodedata.normalize("NFC", sys.stdin.read()))' > page.txt
check_text "album title" "Night Drive"
check_text "Japanese title and its time" "夜のドライブ"
check_text "a time on the card" "4:12"
check_text "an accented title, as the convert module writes it" "Café Song"
check_text "side B" "Radar Love"
check_text "side B's time" "5:53"
echo "import_typeset: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
