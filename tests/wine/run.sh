#!/usr/bin/env bash
# Runs a Windows program under Wine as a test runs a native one: same arguments, same standard
# input, same exit status. Its output and error texts have CR LF line ends (the C runtime's text
# mode); this checks that every line ends so and hands them on with LF, so that the tests
# compare the very bytes they compare for the POSIX build.
# Usage: run.sh WINE DIR PROGRAM.exe ARGS...
wine=$1 dir=$2 program=$3
shift 3
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/env.sh"
texts=$(mktemp -d)
trap 'rm -rf "$texts"' EXIT
env LC_ALL="$wine_locale" "$wine" "$program" "$@" > "$texts/out" 2> "$texts/err"
status=$?
for stream in out err; do
  if LC_ALL=C grep -q -v $'\r$' "$texts/$stream"; then
    echo "wine: $(basename "$program") wrote a line to std$stream without CR LF:" >&2
    LC_ALL=C grep -v $'\r$' "$texts/$stream" | head -3 | od -An -c | head -5 >&2
    exit 98
  fi
done
LC_ALL=C sed 's/\r$//' "$texts/out"
LC_ALL=C sed 's/\r$//' "$texts/err" >&2
exit "$status"
