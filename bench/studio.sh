#!/usr/bin/env bash
# quarn-studio's benchmark: builds quarn and quarn-studio (Release), then drives the page in
# headless Chromium on each example data file (bench/studio.py): a burst of keystrokes in a
# track, timed from the last key to the new print on the canvas and to the findings on screen,
# interleaved round by round with the plain pipeline run by hand on the same file (quarn, platex,
# dvipdfmx, pdftoppm). Reports medians, 95th percentiles and the targets as met or missed; never
# fails on a time.
#
# Usage: bench/studio.sh [--rounds N] [--build-dir DIR] [DATAFILE...]
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=20
build_dir=build-bench
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=${2:?}; shift 2 ;;
    --build-dir) build_dir=${2:?}; shift 2 ;;
    -h | --help) sed -n '9p' "$0" | sed 's/^# //'; exit 0 ;;
    -*) echo "studio.sh: unknown argument $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
case "$rounds" in '' | *[!0-9]* | 0) echo "studio.sh: --rounds needs a positive number" >&2; exit 2 ;; esac
case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac
[ "${#files[@]}" -gt 0 ] || files=("$root"/examples/*.DAT)

python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import selenium' 2>/dev/null; then python=$candidate; break; fi
done
for tool in chromium chromedriver platex dvipdfmx pdftoppm; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (Debian: chromium, chromium-driver, texlive-lang-japanese, poppler-utils)"; exit 0; }
done
[ -n "$python" ] || { echo "skipped: needs python3-selenium (Debian package)"; exit 0; }

echo "== build ($build_dir, Release)"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUARN_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel 3 --target quarn quarn-studio >/dev/null
echo "== the page in headless Chromium beside the plain pipeline, $rounds rounds"
"$python" "$root/bench/studio.py" "$build_dir/quarn-studio" "$build_dir/quarn" "$root/fonts/quarn-ipaex.map" "$rounds" "${files[@]}"
