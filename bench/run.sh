#!/usr/bin/env bash
# Builds quarn and the benchmark's tools (Release), and quarn once more with the portable scan
# (QUARN_PORTABLE_SCAN), writes the data files, and prints the table: quarn's wall time (median
# of several runs) and peak RSS on each data file beside the portable build, `tr -d '\r'` and
# `wc -l` on the same file, quarn's throughput, quarn on the bundled example beside `cat`, and
# the Google Benchmark figures of the reader. Times come from hyperfine where
# it is installed, else from bash's clock; peak RSS from GNU time (/usr/bin/time).
# Nothing here fails on a time: the targets are reported, not enforced.
#
# Usage: bench/run.sh [--sizes 1,10,100] [--runs N] [--build-dir DIR] [--data-dir DIR]
#                     [--micro-time SECONDS] [--no-hyperfine]
# The data files and quarn's documents go to DIR (default: BUILD-DIR/bench-data).
set -euo pipefail
export LC_ALL=C  # a '.' in every number the clocks and awk print

root=$(cd "$(dirname "$0")/.." && pwd)
sizes=1,10,100
runs=10
build_dir=build-bench
micro_time=0.5
data_dir=
use_hyperfine=1

usage() {
  sed -n '9,11p' "$0" | sed 's/^# \{0,1\}//'
  exit "$1"
}
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --build-dir) build_dir=${2:?}; shift 2 ;;
    --data-dir) data_dir=${2:?}; shift 2 ;;
    --micro-time) micro_time=${2:?}; shift 2 ;;
    --no-hyperfine) use_hyperfine=0; shift ;;
    -h | --help) usage 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage 2 ;;
  esac
done
case "$runs" in '' | *[!0-9]* | 0) echo "run.sh: --runs needs a positive number" >&2; exit 2 ;; esac
case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac

command -v hyperfine >/dev/null 2>&1 || use_hyperfine=0
have_time=1
if [ ! -x /usr/bin/time ]; then
  have_time=0
  echo "note: /usr/bin/time is missing (Debian package: time); peak RSS is not measured" >&2
fi

echo "== build ($build_dir and $build_dir-portable, Release)"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUARN_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel --target quarn quarn_make_data quarn_reader_bench >/dev/null
cmake -S "$root" -B "$build_dir-portable" -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF -DQUARN_PORTABLE_SCAN=ON >/dev/null
cmake --build "$build_dir-portable" --parallel --target quarn >/dev/null
quarn=$build_dir/quarn
portable=$build_dir-portable/quarn
data_dir=${data_dir:-$build_dir/bench-data}
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# time_commands RUNS CMD...: prints the median wall time of each shell command in seconds, one a
# line, in the order given. The runs come in rounds that take the commands in turn, so that a
# busy spell of the machine falls on all of them alike. hyperfine subtracts the cost of
# starting its shell; without it, bash's clock times each command as bash runs it.
time_commands() {
  local count=$1
  shift
  if [ "$use_hyperfine" = 1 ]; then
    local rounds=$((count < 5 ? count : 5))
    local per_round=$(((count + rounds - 1) / rounds))
    [ "$per_round" -ge 2 ] || per_round=2
    local round
    : >"$scratch/times.all"
    for ((round = 0; round < rounds; round++)); do
      hyperfine --style none --warmup 1 --runs "$per_round" --export-json "$scratch/times.json" -- "$@" \
        >/dev/null 2>"$scratch/hyperfine.log" || { cat "$scratch/hyperfine.log" >&2; return 1; }
      # Each run's time, after the number of its command.
      awk '/"command":/ { c++ } /"times": \[/ { inside = 1; next } inside && /\]/ { inside = 0 }
           inside { gsub(/[ ,]/, ""); print c, $0 }' "$scratch/times.json" >>"$scratch/times.all"
    done
    local j
    for ((j = 1; j <= $#; j++)); do awk -v c="$j" '$1 == c { print $2 }' "$scratch/times.all" | median; done
    return
  fi
  local i j start end
  for ((j = 1; j <= $#; j++)); do : >"$scratch/times.$j"; done
  for ((i = 0; i < count + 1; i++)); do
    for ((j = 1; j <= $#; j++)); do
      start=${EPOCHREALTIME:-$(date +%s.%N)}
      eval "${!j}"
      end=${EPOCHREALTIME:-$(date +%s.%N)}
      # The first round warms the caches and is not counted.
      if [ "$i" -gt 0 ]; then
        echo "$start $end" | awk '{ printf "%.9f\n", $2 - $1 }' >>"$scratch/times.$j"
      fi
    done
  done
  for ((j = 1; j <= $#; j++)); do median <"$scratch/times.$j"; done
}

# peak_rss RUNS CMD...: the median peak RSS in KB of the program run as CMD..., then the
# smallest and the largest, or "n/a".
peak_rss() {
  local count=$1
  shift
  if [ "$have_time" = 0 ]; then
    echo n/a n/a n/a
    return
  fi
  local i
  for ((i = 0; i < count; i++)); do
    /usr/bin/time -f %M -o "$scratch/rss" "$@" >/dev/null
    tail -n 1 "$scratch/rss"
  done >"$scratch/rss.all"
  echo "$(median <"$scratch/rss.all") $(sort -n "$scratch/rss.all" | head -n 1) $(sort -n "$scratch/rss.all" | tail -n 1)"
}

# "MEDIAN (MIN-MAX)" from peak_rss's three numbers.
rss_text() {
  if [ "$1" = n/a ]; then echo n/a; else echo "$1 ($2-$3)"; fi
}

ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

timer=$([ "$use_hyperfine" = 1 ] && echo "hyperfine $(hyperfine --version | awk '{ print $2 }')" || echo "bash clock")
rss_runs=$((runs * 2))
echo "== data files: wall time median of $runs runs ($timer); peak RSS median (min-max) of $rss_runs runs"
echo
printf '| file | MB | quarn ms | portable ms | tr -d '"'"'\\r'"'"' ms | wc -l ms | quarn / tr | portable / tr | quarn MB/s | quarn peak RSS KB |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
declare -A rss_of ratio_of portable_ratio_of
IFS=, read -r -a size_list <<<"$sizes"
for size in "${size_list[@]}"; do
  file=$data_dir/data_${size}mb.dat
  "$build_dir/bench/quarn_make_data" "$size" "$file"
  bytes=$(wc -c <"$file")
  # A run that fails is no measure: quarn must read the file and write its document, and both
  # builds must write the same one.
  "$quarn" "$file" >/dev/null || { echo "run.sh: quarn failed on $file" >&2; exit 1; }
  cp "${file%.dat}.tex" "$scratch/fast.tex"
  "$portable" "$file" >/dev/null || { echo "run.sh: the portable quarn failed on $file" >&2; exit 1; }
  cmp -s "${file%.dat}.tex" "$scratch/fast.tex" || { echo "run.sh: the two builds disagree on $file" >&2; exit 1; }
  mapfile -t t < <(time_commands "$runs" "'$quarn' '$file' >/dev/null" "'$portable' '$file' >/dev/null" \
    "tr -d '\\r' < '$file' > /dev/null" "wc -l < '$file' > /dev/null")
  [ "${#t[@]}" = 4 ] || { echo "run.sh: timing failed" >&2; exit 1; }
  read -r -a rss <<<"$(peak_rss "$rss_runs" "$quarn" "$file")"
  rss_of[$size]=${rss[0]}
  ratio_of[$size]=$(ratio "${t[0]}" "${t[2]}")
  portable_ratio_of[$size]=$(ratio "${t[1]}" "${t[2]}")
  printf '| data_%smb.dat | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$size" \
    "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ms "${t[2]}")" \
    "$(ms "${t[3]}")" "${ratio_of[$size]}" "${portable_ratio_of[$size]}" \
    "$(awk -v b="$bytes" -v s="${t[0]}" 'BEGIN { printf "%.0f", b / 1e6 / s }')" "$(rss_text "${rss[@]}")"
done

# The example, copied so that its document is written beside it and not into the source tree:
# in the data directory, and where there is one in a tmpfs (/dev/shm), where creating a file
# costs next to nothing and the start-up alone is left. cat writing a file of its own shows what
# rewriting the document's file costs on each file system.
example_runs=$((runs * 5))
ms2() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }
example_dirs=("$data_dir")
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm_dir=$(mktemp -d /dev/shm/quarn-bench.XXXXXX)
  trap 'rm -rf "$scratch" "$shm_dir"' EXIT
  example_dirs+=("$shm_dir")
fi
echo
echo "== the example: wall time median of $example_runs runs"
echo
printf '| file | file system | bytes | quarn ms | cat ms | quarn / cat | cat to a file ms | quarn / cat to a file | quarn peak RSS KB |\n'
printf '|---|---|---:|---:|---:|---:|---:|---:|---:|\n'
example_ratio=
for dir in "${example_dirs[@]}"; do
  example=$dir/TAPE.DAT
  cp "$root/examples/TAPE.DAT" "$example"
  "$quarn" "$example" >/dev/null || { echo "run.sh: quarn failed on $example" >&2; exit 1; }
  mapfile -t t < <(time_commands "$example_runs" "'$quarn' '$example' >/dev/null" "cat '$example' > /dev/null" \
    "cat '$example' > '$dir/TAPE.out'")
  [ "${#t[@]}" = 3 ] || { echo "run.sh: timing failed" >&2; exit 1; }
  read -r -a rss <<<"$(peak_rss "$rss_runs" "$quarn" "$example")"
  ratio_here=$(ratio "${t[0]}" "${t[1]}")
  # The start-up target is judged where file creation costs least, the last directory.
  example_ratio=$ratio_here
  printf '| examples/TAPE.DAT | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(stat -f -c %T "$dir")" \
    "$(wc -c <"$example")" "$(ms2 "${t[0]}")" "$(ms2 "${t[1]}")" "$ratio_here" "$(ms2 "${t[2]}")" \
    "$(ratio "${t[0]}" "${t[2]}")" "$(rss_text "${rss[@]}")"
done

echo
echo "== targets (reported, never enforced)"
largest=${size_list[-1]}
smallest=${size_list[0]}
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "missed") }'; }
echo "quarn / tr on ${largest} MB: ${ratio_of[$largest]} (target at most 0.90, aim 0.50): $(verdict "${ratio_of[$largest]}" 0.9)"
echo "the portable scan / tr on ${largest} MB: ${portable_ratio_of[$largest]} (target at most 1.20): $(verdict "${portable_ratio_of[$largest]}" 1.2)"
if [ "$have_time" = 1 ]; then
  a=${rss_of[$smallest]}
  b=${rss_of[$largest]}
  change=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%+.1f", (b - a) * 100 / a }')
  both=$(awk -v a="$a" -v b="$b" -v c="$change" \
    'BEGIN { d = c < 0 ? -c : c; print (d <= 10 && a < 4096 && b < 4096 ? "met" : "missed") }')
  echo "peak RSS ${smallest} MB -> ${largest} MB: $a KB -> $b KB (${change} %; target within 10 % and under 4096 KB): $both"
fi
echo "quarn / cat on the example (${#example_dirs[@]} file systems above, judged on the last): $example_ratio (target at most 1.20): $(verdict "$example_ratio" 1.2)"

echo
echo "== the reader in memory (Google Benchmark, at least ${micro_time} s a case)"
"$build_dir/bench/quarn_reader_bench" --benchmark_min_time="$micro_time" 2>&1 |
  grep -v '^\*\*\*WARNING\*\*\* Library was built as DEBUG'
