#!/usr/bin/env bash
# What pLaTeX does with TeX's commands for files, the shell and the driver in a title line and in
# a track of quarn's document, run as quarn-pdf runs it (-no-shell-escape, openin_any=p,
# guess_input_kanji_encoding=0, a directory of its own for each run): the facts that
# quarn-check's findings on them state, and that quarn-check gives each its own finding.
# Usage: file_commands_typeset_test.sh QUARN QUARN_CHECK. Skipped (77) without platex.
set -u
quarn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/../cli_lib.sh" "$2"
check=$program
if ! command -v platex > /dev/null; then
  echo "platex not found (Debian: texlive-lang-japanese)"
  [ -z "${QUARN_REQUIRE_TYPESET:-}" ] || exit 1
  exit 77
fi

# TEXT|STATUS|A LINE OF PLATEX'S OUTPUT OR LOG (empty for none to look for)
cases=(
  'A \immediate B|0|'
  'A \write18{touch pwned} B|0|runsystem(touch pwned)...disabled.'
  'A \write B|1|! Missing number, treated as zero.'
  "A \\global B|1|! You can't use a prefix with \`the letter B'."
  'A \input{/etc/hostname} B|1|platex: Not reading from /etc/hostname (openin_any = p).'
  "A \\input{nosuchfile} B|1|! LaTeX Error: File \`nosuchfile.tex' not found."
  'A \special{pdf:literal 0 0 m} B|0|'
)
n=0
for c in "${cases[@]}"; do
  text=${c%%|*}
  rest=${c#*|}
  want_status=${rest%%|*}
  want_line=${rest#*|}
  for where in title track; do
    n=$((n + 1))
    mkdir "run$n" && cd "run$n" || exit 1
    if [ "$where" = title ]; then
      printf '*T\r\n%s\r\n*\r\n*A\r\nSong\r\n*\r\n' "$text" > T.DAT
    else
      printf '*T\r\nTitle\r\n*\r\n*A\r\n%s\r\n*\r\n' "$text" > T.DAT
    fi
    "$quarn" T.DAT > /dev/null 2>&1
    guess_input_kanji_encoding=0 openin_any=p openout_any=p platex -kanji=sjis -no-shell-escape \
      -interaction=nonstopmode -halt-on-error T.tex > platex.out 2>&1 < /dev/null
    status=$?
    expect "$text in a $where: pLaTeX's status $status (want $want_status)" [ "$status" -eq "$want_status" ]
    if [ -n "$want_line" ]; then
      expect "$text in a $where: pLaTeX says: $want_line" grep -qxF -- "$want_line" platex.out T.log
    fi
    expect "$text in a $where: no file made" [ ! -e pwned ]
    "$check" T.DAT > check.out 2>&1
    command=$(printf '%s' "$text" | sed 's/^A \(\\[a-z]*\).*/\1/')
    expect "$text in a $where: quarn-check gives $command its own finding" \
      grep -qF -- "\"$command\" " check.out
    expect "$text in a $where: quarn-check calls nothing undefined" \
      [ -z "$(grep -F 'is no command of a plain jarticle document' check.out)" ]
    cd .. || exit 1
  done
done

finish file_commands_typeset
