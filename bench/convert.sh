#!/usr/bin/env bash
# quarn-convert on inputs that are nothing but invalid bytes (10 and 200 MB of 0xFF), on 10 MB of
# a normal UTF-8 text (examples/TAPE.DAT taken to UTF-8, over and over) and on that one tape: the
# peak RSS and the wall time of one run each, from GNU time. Nothing here fails on a figure; it
# fails when quarn-convert aborts or gives another status than a run of its kind should.
#
# Usage: bench/convert.sh [QUARN_CONVERT [DATA_DIR]] (defaults: build/quarn-convert, a scratch dir)
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
convert=${1:-$root/build/quarn-convert}
data=${2:-$(mktemp -d)}
[ -n "${2:-}" ] || trap 'rm -rf "$data"' EXIT
[ -x "$convert" ] || { echo "convert.sh: $convert not found; build it first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "convert.sh: /usr/bin/time not found (Debian: time)" >&2; exit 2; }
mkdir -p "$data"

"$convert" -f --to-utf8 "$root/examples/TAPE.DAT" "$data/tape.txt"
for _ in $(seq 34000); do cat "$data/tape.txt"; done > "$data/text10.txt"
head -c 10485760 /dev/zero | tr '\0' '\377' > "$data/ff10.txt"
head -c 209715200 /dev/zero | tr '\0' '\377' > "$data/ff200.txt"

printf '%-34s %8s %12s %10s\n' input status "max RSS KB" "wall s"
for c in tape.txt:0 text10.txt:0 ff10.txt:1 ff200.txt:1; do
  name=${c%%:*} want=${c#*:}
  set +e
  /usr/bin/time -f '%M %e' -o "$data/time" "$convert" -f "$data/$name" "$data/out.DAT" > /dev/null 2> "$data/err"
  status=$?
  set -e
  read -r rss wall < <(tail -n 1 "$data/time")
  printf '%-34s %8s %12s %10s\n' "$name ($(stat -c %s "$data/$name") bytes)" "$status" "$rss" "$wall"
  [ "$status" -eq "$want" ] || { echo "convert.sh: status $status on $name, want $want" >&2; tail -n 3 "$data/err" >&2; exit 1; }
done
