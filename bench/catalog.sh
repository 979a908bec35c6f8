#!/usr/bin/env bash
# quarn-catalog's benchmark: a collection of COUNT data files (1,000 unless given), one preview in
# ten, catalogued into a page, and into a page and a CSV file, beside `cat` reading the same files
# (the reference: what reading them costs at least), in rounds that take the commands in turn;
# then the page's filter in headless Chromium, timed with performance.now() around the input
# event that the filter answers, with and without the layout that shows the result. Reports the
# medians and the targets as met or missed; never fails on a time.
#
# Usage: bench/catalog.sh [--count N] [--runs N] [--build-dir DIR]
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
count=1000
runs=10
build_dir=build-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --build-dir) build_dir=${2:?}; shift 2 ;;
    -h | --help) sed -n '9p' "$0" | sed 's/^# //'; exit 0 ;;
    *) echo "catalog.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac

echo "== build ($build_dir, Release)"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUARN_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel 4 --target quarn-catalog quarn_make_tapes >/dev/null
catalog=$build_dir/quarn-catalog
data=$build_dir/catalog-data
rm -rf "$data"
mkdir -p "$data/tapes"
"$build_dir/bench/quarn_make_tapes" "$count" "$data/tapes"
for ((i = 10; i <= count; i += 10)); do cp "$root/docs/TAPE.png" "$(printf '%s/tapes/TAPE%04d.png' "$data" "$i")"; done
bytes=$(cat "$data"/tapes/*.DAT | wc -c)
echo "== $count data files, $bytes bytes; wall time median of $runs runs (bash clock)"

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
commands=(
  "\"$catalog\" -o \"$data/catalog.html\" \"$data/tapes\""
  "\"$catalog\" -o \"$data/catalog.html\" --csv \"$data/catalog.csv\" \"$data/tapes\""
  "cat \"$data\"/tapes/*.DAT > /dev/null"
)
names=("quarn-catalog (page)" "quarn-catalog (page and CSV)" "cat (the reference)")
for ((j = 0; j < ${#commands[@]}; j++)); do : >"$data/times.$j"; done
for ((i = 0; i <= runs; i++)); do
  for ((j = 0; j < ${#commands[@]}; j++)); do
    start=$EPOCHREALTIME
    eval "${commands[$j]}"
    end=$EPOCHREALTIME
    # The first round warms the caches and is not counted.
    [ "$i" -eq 0 ] || awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$data/times.$j"
  done
done
echo
echo "| command | median ms | per file ms |"
echo "|---|---:|---:|"
for ((j = 0; j < ${#commands[@]}; j++)); do
  m=$(median <"$data/times.$j")
  printf '| %s | %.1f | %.3f |\n' "${names[$j]}" "$(awk -v s="$m" 'BEGIN { print s * 1000 }')" \
    "$(awk -v s="$m" -v n="$count" 'BEGIN { print s * 1000 / n }')"
done
page_median=$(median <"$data/times.0")
echo
echo "page: $(wc -c <"$data/catalog.html") bytes; target 1,000 files in at most 1 s:" \
  "$(awk -v s="$page_median" -v n="$count" 'BEGIN { print (s * 1000 / n <= 1 ? "met" : "missed") }')" \
  "(scaled to 1,000 files: $(awk -v s="$page_median" -v n="$count" 'BEGIN { printf "%.0f ms", s * 1e6 / n }'))"

echo
echo "== the filter in headless Chromium"
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import selenium' 2>/dev/null; then python=$candidate; break; fi
done
if [ -z "$python" ] || ! command -v chromedriver >/dev/null; then
  echo "skipped: needs chromium, chromium-driver and python3-selenium (Debian packages)"
  exit 0
fi
"$python" "$root/bench/catalog_filter.py" "$data/catalog.html" "$runs"
