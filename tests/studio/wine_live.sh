#!/usr/bin/env bash
# Runs a Windows program under Wine with the tests' prefix and locale, its output streams handed
# on as they come (tests/wine/run.sh holds them until the end, which a server never reaches).
# Usage: wine_live.sh WINE DIR PROGRAM.exe ARGS...
wine=$1 dir=$2 program=$3
shift 3
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../wine/env.sh"
exec env LC_ALL="$wine_locale" "$wine" "$program" "$@"
