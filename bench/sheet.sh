#!/usr/bin/env bash
# Many tapes into print: quarn-sheet putting N data files (default 200) into one PDF in one
# platex run, beside the loop a user would otherwise run, quarn + platex + dvipdfmx once per data
# file. The two are timed in interleaved rounds (sheet, loop, sheet, loop, ...), so that a busy
# spell of the machine falls on both alike; the median of each is given, with the sheet's pages.
# Nothing here fails on a time: the target (the sheet in at most 10 s) is reported, not enforced.
#
# Usage: bench/sheet.sh [--tapes N] [--rounds N] [--build-dir DIR]
set -euo pipefail
export LC_ALL=C  # a '.' in every number the clocks and awk print

root=$(cd "$(dirname "$0")/.." && pwd)
tapes=200
rounds=3
build_dir=build-bench

while [ $# -gt 0 ]; do
  case "$1" in
    --tapes) tapes=${2:?}; shift 2 ;;
    --rounds) rounds=${2:?}; shift 2 ;;
    --build-dir) build_dir=${2:?}; shift 2 ;;
    -h | --help) sed -n '8p' "$0" | sed 's/^# //'; exit 0 ;;
    *) echo "sheet.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
for n in "$tapes" "$rounds"; do
  case "$n" in '' | *[!0-9]* | 0) echo "sheet.sh: --tapes and --rounds take a positive number" >&2; exit 2 ;; esac
done
case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac
for tool in platex dvipdfmx pdfinfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "sheet.sh: $tool not found (texlive-lang-japanese, poppler-utils)" >&2; exit 1; }
done

echo "== build ($build_dir, Release)"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --parallel 4 --target quarn quarn-check quarn-sheet >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The data files: a one- or two-line title (English, or English and Japanese in Shift-JIS), 5 to
# 20 tracks a side, the three case kinds in turn, quarn's default seal of 80 x 12 mm.
mkdir -p "$work/data"
for ((i = 1; i <= tapes; i++)); do
  {
    printf '%% bench tape %d\r\n*T\r\nMix tape %03d\r\n' "$i" "$i"
    if ((i % 2)); then printf '\x89\xc4\x82\xcc\x8fI\x82\xed\x82\xe8\x82\xc9 %d\r\n' "$i"; fi  # 夏の終わりに
    printf '*\r\n*D\r\n2026.%02d.%02d\r\n*N\r\nDolby B\r\n*A\r\n' $((i % 12 + 1)) $((i % 28 + 1))
    for ((t = 1; t <= 5 + i % 16; t++)); do printf 'Track A%d <r>\r\n' "$t"; done
    printf '*\r\n*B\r\n'
    for ((t = 1; t <= 5 + (i * 7) % 16; t++)); do printf '\x8b\xc8 B%d\r\n' "$t"; done  # 曲
    printf '*\r\n*P\r\n n 1\r\n c %d\r\n s 2\r\n t 5\r\n a 2\r\n w 80\r\n h 12\r\n*\r\n' $((i % 3))
  } >"$work/data/TAPE$(printf %03d "$i").DAT"
done
files=("$work"/data/*.DAT)

sheet_once() {
  "$build_dir/quarn-sheet" -o "$work/sheet.pdf" "${files[@]}" >/dev/null 2>"$work/sheet.err" ||
    { cat "$work/sheet.err" >&2; return 1; }
}

# What a user does without sheets: one document, one platex and one dvipdfmx run per tape, run
# as quarn-pdf runs them.
loop_once() {
  local f base
  rm -rf "$work/loop"
  mkdir -p "$work/loop"
  for f in "${files[@]}"; do
    base=$(basename "$f" .DAT)
    cp "$f" "$work/loop/$base.DAT"
    (cd "$work/loop" && "$build_dir/quarn" "$base.DAT" >/dev/null &&
      guess_input_kanji_encoding=0 openin_any=p platex -kanji=sjis -no-shell-escape -interaction=nonstopmode \
        -halt-on-error "$base.tex" </dev/null >/dev/null 2>&1 &&
      dvipdfmx -q -o "$base.pdf" "$base.dvi" </dev/null >/dev/null 2>&1) ||
      { echo "sheet.sh: the loop failed on $base" >&2; return 1; }
  done
}

seconds_of() {
  local start end
  start=$EPOCHREALTIME
  "$@"
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "== $tapes data files, $rounds interleaved rounds (a warm-up run of each first)"
sheet_once
loop_once
: >"$work/sheet.times"
: >"$work/loop.times"
for ((r = 1; r <= rounds; r++)); do
  seconds_of sheet_once >>"$work/sheet.times"
  seconds_of loop_once >>"$work/loop.times"
  echo "round $r: sheet $(tail -n 1 "$work/sheet.times") s, loop $(tail -n 1 "$work/loop.times") s"
done
sheet_s=$(median <"$work/sheet.times")
loop_s=$(median <"$work/loop.times")
pages=$(pdfinfo "$work/sheet.pdf" | awk '/^Pages:/ { print $2 }')
loop_pages=$(find "$work/loop" -name "*.pdf" | wc -l)
echo
printf '| tapes | quarn-sheet s | pages | loop of single runs s | PDFs (pages) | loop / sheet |\n'
printf '|---:|---:|---:|---:|---:|---:|\n'
printf '| %d | %s | %s | %s | %s | %s |\n' "$tapes" "$sheet_s" "$pages" "$loop_s" "$loop_pages" \
  "$(awk -v a="$loop_s" -v b="$sheet_s" 'BEGIN { printf "%.1f", a / b }')"
echo
echo "== targets (reported, never enforced)"
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "missed") }'; }
echo "quarn-sheet on $tapes tapes: $sheet_s s (target at most 10 s for 200): $(verdict "$sheet_s" 10)"
want_pages=$(((tapes + 3) / 4))
echo "pages: $pages (target at most $want_pages, four tapes a page): $(verdict "$pages" "$want_pages")"
