#!/usr/bin/env bash
# Every companion program answers the same way: -h and --help the same help on standard output
# whose first line is its usage, --version "NAME (quarn) VERSION", an unknown option and an
# option without its value the usage error on standard error with status 2, and a help that
# cannot be written status 2. Usage: family_cli_test.sh PROGRAM...
set -u
programs=()
for path in "$@"; do programs+=("$(cd "$(dirname "$path")" && pwd)/$(basename "$path")"); done
source "$(dirname "$0")/../cli_lib.sh" "$1"
: > empty
for program in "${programs[@]}"; do
  name=$(basename "$program")
  name=${name%.exe}
  "$program" --help > help.out 2> help.err
  expect "$name --help: status 0" [ $? -eq 0 ]
  expect "$name --help: nothing on standard error" cmp -s help.err empty
  expect "$name --help: the usage first" [ "$(head -c $((7 + ${#name} + 1)) help.out)" = "usage: $name " ]
  "$program" -h > h.out 2> h.err
  expect "$name -h: status 0" [ $? -eq 0 ]
  expect "$name -h: the same as --help" cmp -s h.out help.out
  expect "$name -h: nothing on standard error" cmp -s h.err empty
  printf '%s (quarn) %s\n' "$name" "$version" > version.want
  run_name="$name --version"
  expect_run "$run_name" 0 version.want empty -- --version
  # The usage lines: the first line of the help and those indented below it.
  awk 'NR == 1 || (NR > 1 && /^ / && !done) { print; next } { done = 1 }' help.out > usage.txt
  usage_error "$name" "unknown option --no-such-option" usage.txt > unknown.want
  expect_run "$name: an unknown option" 2 empty unknown.want -- --no-such-option x.dat
  usage_error "$name" "unknown option -Z" usage.txt > short.want
  expect_run "$name: an unknown short option" 2 empty short.want -- -Z x.dat
  usage_error "$name" "--version takes no value" usage.txt > valued.want
  expect_run "$name: --version=1" 2 empty valued.want -- --version=1
  if [ -w /dev/full ] && [ -z "$windows" ]; then
    "$program" --help > /dev/full 2> full.err
    expect "$name --help on a full device: status 2" [ $? -eq 2 ]
    printf '%s: error: cannot write to standard output: No space left on device\n' "$name" > full.want
    expect "$name --help on a full device: the reason" cmp -s full.err full.want
  fi
done
finish family_cli
