#!/usr/bin/env bash
# quarn-convert with Japanese file names, where Windows differs most: the names reach the
# program in the active code page and must name the same files for reading, for the output's
# default name and for the temporary file it renames. The bytes are checked against iconv.
# Usage: convert_names_test.sh QUARN_CONVERT
set -u
source "$(dirname "$0")/cli_lib.sh" "$1"
convert=$program
command -v iconv > /dev/null || { echo "convert_names: iconv not found (Debian: libc-bin)"; exit 1; }

# 曲名.txt: テープ, 夏 and 表 (its second byte 0x5C), in UTF-8 with LF.
text=$'\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97\n\xe5\xa4\x8f\xe3\x81\xa8\xe8\xa1\xa8\n'
name=$'\xe6\x9b\xb2\xe5\x90\x8d'
printf '%s' "$text" > "$name.txt"
printf '%s' "$text" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' > want.DAT
"$convert" "$name.txt" > out.txt 2>&1
expect "to a data file: status" [ $? -eq 0 ]
expect "to a data file: no message" [ ! -s out.txt ]
expect "data file under the default name" cmp -s "$name.DAT" want.DAT
"$convert" --to-utf8 "$name.DAT" "$name 2.txt" > out.txt 2>&1
expect "back to UTF-8: status" [ $? -eq 0 ]
expect "back to UTF-8 under a name with a blank" cmp -s "$name 2.txt" "$name.txt"
expect "no temporary file left" [ "$(ls | grep -c tmp)" = 0 ]
finish convert_names
