#!/usr/bin/env bash
# quarn-import's benchmark: a folder of COUNT tagged MP3 files (20 unless given; made once with
# ffmpeg and id3v2, silent, 2:10 to 3:44 long, 58 minutes in all) turned into a data file
# split for a C60, in RUNS runs (10 unless given), beside `cat` reading the same files (what
# reading them costs at least). Checks that the sides fit the C60 (quarn-check --times) and that
# the split is the most even one (worked out here in awk from the files' lengths), reports the
# median and the target (under a second) as met or missed; never fails on a time, but fails
# on a split that is not the most even.
#
# Usage: bench/import.sh [--count N] [--runs N] [--build-dir DIR]
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
count=20
runs=10
build_dir=build-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --build-dir) build_dir=${2:?}; shift 2 ;;
    -h | --help) sed -n '10p' "$0" | sed 's/^# //'; exit 0 ;;
    *) echo "import.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac

echo "== build ($build_dir, Release)"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --parallel 4 --target quarn-import quarn-check >/dev/null
import=$build_dir/quarn-import
folder=$build_dir/import-data/album-$count
# The lengths: 130 s, then 11 s more each track, from 130 again after 224 (2:10 to 3:44).
length() { echo $((130 + ($1 * 11) % 95)); }
if [ ! -f "$folder/done" ]; then
  rm -rf "$folder"
  mkdir -p "$folder"
  for ((i = 1; i <= count; i++)); do
    file=$(printf '%s/%02d.mp3' "$folder" "$i")
    ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=8000:cl=mono -t "$(length "$i")" -c:a libmp3lame -b:a 8k "$file"
    id3v2 --id3v2-only -t "Track number $i" -a "The Bench Band" -A "Bench Album" -T "$i" "$file"
  done
  touch "$folder/done"
fi
bytes=$(cat "$folder"/*.mp3 | wc -c)
echo "== $count MP3 files, $bytes bytes; wall time median of $runs runs (bash clock)"

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
now() { date +%s%N; }
out=$build_dir/import-data/album.DAT
import_times=()
cat_times=()
for ((r = 0; r < runs; r++)); do
  t0=$(now); cat "$folder"/*.mp3 > /dev/null; t1=$(now)
  cat_times+=($(((t1 - t0) / 1000)))
  t0=$(now); "$import" --force --tape C60 -o "$out" "$folder" 2> "$build_dir/import-data/err" || true; t1=$(now)
  import_times+=($(((t1 - t0) / 1000)))
done
import_ms=$(printf '%s\n' "${import_times[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
cat_ms=$(printf '%s\n' "${cat_times[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
printf '%-34s %10s ms\n' "cat (reading the files)" "$cat_ms" "quarn-import --tape C60 FOLDER" "$import_ms"

# The sides, from quarn-check, against the most even break of the lengths above.
sides=$("$build_dir/quarn-check" --times --format tsv "$out" | awk -F'\t' 'NR > 1 { printf "%s %s %s ", $2, $5, $8 }')
best=$(for ((i = 1; i <= count; i++)); do length "$i"; done | awk '
  { s[NR] = $1; total += $1 }
  END { a = 0; best = -1
        for (k = 0; k <= NR; k++) { if (k > 0) a += s[k]; b = total - a; m = a > b ? a : b
          if (m <= 1790 && (best < 0 || m <= bestm)) { best = k; bestm = m; ba = a; bb = b } }
        printf "A %d fits B %d fits ", ba, bb }')
echo "sides: $sides(most even: $best)"
awk -v ms="$import_ms" 'BEGIN { print (ms < 1000 ? "target (under 1 s): met" : "target (under 1 s): MISSED") }'
# A wrong split is a fault, not a slow run: that fails.
if [ "$sides" = "$best" ]; then echo "split: the most even, both sides fit the C60"; else
  echo "split: NOT the most even" >&2
  exit 1
fi
