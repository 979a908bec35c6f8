#!/bin/bash
# quarn-studio's preview engine: each step of the typesetting and the whole preview, with and
# without the platex started ahead, on the example data files. Usage: bench/preview.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARN_BENCH=ON -DQUARN_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 3 --target quarn quarn_preview_bench >/dev/null
"$build/bench/quarn_preview_bench" "$build/quarn" "${1:-20}" "$root"/examples/*.DAT
