#!/usr/bin/env bash
# The command line of quarn-convert: the output names, the messages and exit statuses, nothing
# half-written on any failure (an unwritable name, a full device, a file size limit), and the
# round trip of the bundled data files. Usage: convert_cli_test.sh QUARN_CONVERT SOURCE_DIR
set -u
root=$(cd "$2" && pwd)
source "$(dirname "$0")/../cli_lib.sh" "$1"
convert=$program

# run NAME EXPECTED_STATUS EXPECTED_STDERR_FILE -- ARGS...: runs quarn-convert in the current
# directory; standard output must stay empty.
run() {
  local name=$1 want_status=$2 want_err=$3
  shift 4
  expect_run "$name" "$want_status" /dev/null "$want_err" -- "$@"
}
no_temporaries() { [ -z "$(find . -name '*.tmp')" ]; }
is_no_cp932() { ! iconv -f CP932 -t UTF-8 "$1" > /dev/null 2>&1; }
: > "$work/none"
none=$work/none

mkdir files && cd files || exit 1

# --help, --version and a wrong command line.
"$convert" --help > help.out 2> help.err
expect "--help status" [ $? -eq 0 ]
expect "--help text" [ "$(head -n 1 help.out)" = "usage: quarn-convert [--to-utf8] [-f] INPUT [OUTPUT]" ]
expect "--help on stdout only" [ ! -s help.err ]
expect "--version" [ "$("$convert" --version)" = "quarn-convert (quarn) $version" ]
printf 'usage: quarn-convert [--to-utf8] [-f] INPUT [OUTPUT]\n' > ../usage.txt
usage_error quarn-convert "no input named" ../usage.txt > ../usage.err
run "no argument" 2 ../usage.err --
usage_error quarn-convert "more than an input and an output named" ../usage.txt > ../three.err
run "three names" 2 ../three.err -- a b c
usage_error quarn-convert "unknown option -x" ../usage.txt > ../option.err
run "unknown option" 2 ../option.err -- -x a.txt
rm -f help.out help.err

# A UTF-8 text with a BOM, LF line ends, Japanese, the full-width tilde, an accent and an em dash.
printf '\xEF\xBB\xBF*T\nCaf\xC3\xA9 \xE2\x80\x94 Live\n\xE5\xA4\x8F\xEF\xBD\x9E\n*\n' > TAPE.txt
printf '*T\r\nCaf\\'"'"'{e} --- Live\r\n\x89\xC4\x81\x60\r\n*\r\n' > ../TAPE.want
run "UTF-8 to a data file" 0 "$none" -- TAPE.txt
expect "default output TAPE.DAT" cmp -s TAPE.DAT ../TAPE.want
# The way back gives the characters typed, not the data file's spellings of them.
printf '*T\nCaf\xC3\xA9 \xE2\x80\x94 Live\n\xE5\xA4\x8F\xEF\xBD\x9E\n*\n' > ../TAPE.back
cp TAPE.txt ../TAPE.typed
printf 'quarn-convert: TAPE.txt exists already: it is left as it was; give -f (--force) to replace it, or name another output file\n' > ../exists.err
run "back to UTF-8 over the text it was made from" 2 ../exists.err -- --to-utf8 TAPE.DAT
expect "the user's own TAPE.txt as it was" cmp -s TAPE.txt ../TAPE.typed
printf 'quarn-convert: TAPE.DAT exists already: it is left as it was; give -f (--force) to replace it, or name another output file\n' > ../exists.err
printf '*T\nOther\n*\n' > OTHER.txt
cp TAPE.DAT OTHER.DAT
run "to a data file over another one" 2 ../exists.err -- OTHER.txt TAPE.DAT
expect "TAPE.DAT as it was" cmp -s TAPE.DAT ../TAPE.want
run "the same data file again" 0 "$none" -- TAPE.txt
rm OTHER.txt OTHER.DAT
run "back to UTF-8 with -f" 0 "$none" -- -f --to-utf8 TAPE.DAT
expect "default output TAPE.txt, LF, no BOM" cmp -s TAPE.txt ../TAPE.back
run "back to UTF-8 with --force" 0 "$none" -- --force --to-utf8 TAPE.DAT
run "named output with a blank" 0 "$none" -- TAPE.txt "my tape.dat"
expect "named output written" cmp -s "my tape.dat" ../TAPE.want
run "options after the names" 0 "$none" -- "my tape.dat" back.txt --to-utf8
expect "options after the names: converted back" cmp -s back.txt ../TAPE.back
printf 'old\r\n' > old.DAT
run "an existing output is replaced with -f" 0 "$none" -- -f TAPE.txt old.DAT
expect "replaced whole" cmp -s old.DAT ../TAPE.want
# "-" is standard input or output (see the end); a file called "-" is "./-", as the output and as
# the input.
run "output ./-" 0 "$none" -- TAPE.txt ./-
expect "output ./-: a file called -" cmp -s ./- ../TAPE.want
run "input ./-" 0 "$none" -- --to-utf8 ./- dash.txt
expect "input ./-: read from the file called -" cmp -s dash.txt ../TAPE.back
rm ./- dash.txt

# The input itself is never the output.
cp ../TAPE.want SAME.DAT
printf 'quarn-convert: SAME.DAT: error: would write over the input file SAME.DAT; name another output file\n' > ../same.err
run "default output is the input" 2 ../same.err -- SAME.DAT
ln -s SAME.DAT link.DAT
printf 'quarn-convert: link.DAT: error: would write over the input file SAME.DAT; name another output file\n' > ../link.err
run "output links to the input" 2 ../link.err -- --to-utf8 SAME.DAT link.DAT
expect "input untouched" cmp -s SAME.DAT ../TAPE.want

# Characters without a Shift-JIS form and invalid UTF-8: every one reported, nothing written.
printf 'old\r\n' > ../old
cp ../old BAD.DAT
printf '*T\nSmile \xF0\x9F\x98\x80\n\xC3\x90 \xFF\n' > BAD.txt
{
  printf "BAD.txt:2:7: error: U+1F600 '\xF0\x9F\x98\x80' (GRINNING FACE) has no Shift-JIS form; leave it out or write it with other characters\n"
  printf "BAD.txt:3:1: error: U+00D0 '\xC3\x90' (LATIN CAPITAL LETTER ETH) has no Shift-JIS form; write D instead\n"
  printf 'BAD.txt:3:3: error: invalid UTF-8 at byte offset 17: the byte 0xFF begins no UTF-8 character\n'
  printf 'quarn-convert: 3 errors: BAD.DAT not written\n'
} > ../bad.err
run "conversion errors" 1 ../bad.err -- BAD.txt
expect "conversion errors: output untouched" cmp -s BAD.DAT ../old
rm BAD.DAT
run "conversion errors, no output yet" 1 ../bad.err -- BAD.txt
expect "conversion errors: no output created" [ ! -e BAD.DAT ]
# A data file taken for UTF-8: the errors, and a hint that it is a data file already.
printf '\x89\xC4\r\n' > SJIS.DAT
"$convert" SJIS.DAT SJIS2.DAT 2> sjis.err
expect "a data file given as UTF-8: status 1" [ $? -eq 1 ]
expect "a data file given as UTF-8: the hint" grep -qx 'quarn-convert: SJIS.DAT reads as Shift-JIS (CP932): it looks like a data file already' sjis.err
expect "a data file given as UTF-8: nothing written" [ ! -e SJIS2.DAT ]
# Valid UTF-8 whose bytes are also CP932 pairs (the guitar's F0 9F 8E B8): its error, no hint.
printf '*T\nRock \xF0\x9F\x8E\xB8\n*\n' > GUITAR.txt
{
  printf "GUITAR.txt:2:6: error: U+1F3B8 '\xF0\x9F\x8E\xB8' (GUITAR) has no Shift-JIS form; leave it out or write it with other characters\n"
  printf 'quarn-convert: 1 error: GUITAR.DAT not written\n'
} > ../guitar.err
run "valid UTF-8 that is also CP932: no hint" 1 ../guitar.err -- GUITAR.txt
expect "valid UTF-8 that is also CP932: nothing written" [ ! -e GUITAR.DAT ]
printf '\x80\r\n' > BAD2.DAT
printf 'BAD2.DAT:1:1: error: the byte 0x80 at byte offset 0 is no CP932 character\nquarn-convert: 1 error: BAD2.txt not written\n' > ../bad2.err
run "no CP932 character" 1 ../bad2.err -- --to-utf8 BAD2.DAT
expect "no CP932 character: nothing written" [ ! -e BAD2.txt ]

# UTF-16 and UTF-32, with and without a byte order mark, as iconv writes them (its UTF-16 and
# UTF-32 have the mark): one error that names the encoding and the conversion, nothing written.
printf '*T\r\n\xE5\xA4\x8F\xE3\x81\xAE\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A\xE3\x81\xAB\r\n*\r\n' > ../wide.utf8
for wide in UTF-16LE UTF-16BE UTF-32LE UTF-32BE UTF-16 UTF-32; do
  iconv -f UTF-8 -t "$wide" < ../wide.utf8 > WIDE.txt
  case $wide in
    UTF-16) named=UTF-16LE how="it starts with the byte order mark 0xFF 0xFE" ;;
    UTF-32) named=UTF-32LE how="it starts with the byte order mark 0xFF 0xFE 0x00 0x00" ;;
    *) named=$wide how="no byte order mark, but its 0x00 bytes fall where $wide has them" ;;
  esac
  {
    printf 'WIDE.txt:1:1: error: this file is %s (%s), not UTF-8; save it as UTF-8, or convert it with iconv -f %s -t UTF-8\n' "$named" "$how" "$named"
    printf 'quarn-convert: 1 error: WIDE.DAT not written\n'
  } > ../wide.err
  run "$wide: refused" 1 ../wide.err -- WIDE.txt
  expect "$wide: nothing written" [ ! -e WIDE.DAT ]
done
# ASCII alone in UTF-16LE is valid UTF-8 byte by byte, every other byte 0x00.
printf '*T\r\nRoad Songs\r\n*\r\n' | iconv -f UTF-8 -t UTF-16LE > WIDE.txt
{
  printf 'WIDE.txt:1:1: error: this file is UTF-16LE (no byte order mark, but its 0x00 bytes fall where UTF-16LE has them), not UTF-8; save it as UTF-8, or convert it with iconv -f UTF-16LE -t UTF-8\n'
  printf 'quarn-convert: 1 error: WIDE.DAT not written\n'
} > ../ascii16.err
run "ASCII in UTF-16LE: refused" 1 ../ascii16.err -- WIDE.txt
expect "ASCII in UTF-16LE: nothing written" [ ! -e WIDE.DAT ]
rm WIDE.txt
iconv -f UTF-8 -t UTF-16LE < ../wide.utf8 > WIDE.DAT
{
  printf 'WIDE.DAT:1:1: error: this file is UTF-16LE (no byte order mark, but its 0x00 bytes fall where UTF-16LE has them), not a data file (Shift-JIS); save it as UTF-8, or convert it with iconv -f UTF-16LE -t UTF-8\n'
  printf 'quarn-convert: 1 error: WIDE.txt not written\n'
} > ../wide_back.err
run "UTF-16LE given as a data file: refused" 1 ../wide_back.err -- --to-utf8 WIDE.DAT
expect "UTF-16LE given as a data file: nothing written" [ ! -e WIDE.txt ]
# The advice works: iconv's UTF-8 converts.
iconv -f UTF-16LE -t UTF-8 WIDE.DAT > WIDE.txt
printf '*T\r\n\x89\xC4\x82\xCC\x8FI\x82\xED\x82\xE8\x82\xC9\r\n*\r\n' > ../wide.want
run "UTF-16LE through iconv: converted" 0 "$none" -- -f WIDE.txt
expect "UTF-16LE through iconv: the data file" cmp -s WIDE.DAT ../wide.want
rm WIDE.txt WIDE.DAT

# Errors past the first twenty are counted, not listed.
head -c 1000 /dev/zero | tr '\0' '\377' > FF.txt
{
  for i in $(seq 0 19); do
    printf 'FF.txt:1:%d: error: invalid UTF-8 at byte offset %d: the byte 0xFF begins no UTF-8 character\n' $((i + 1)) "$i"
  done
  printf 'quarn-convert: FF.txt: 980 more errors, not listed; the first 20 are above\n'
  printf 'quarn-convert: 1000 errors: FF.DAT not written\n'
} > ../ff.err
run "1000 invalid bytes: twenty listed" 1 ../ff.err -- FF.txt
{ for i in $(seq 21); do printf 'a%.0s' $(seq 256); printf '\n'; done; printf '\xFF\n'; } > MANY.txt
{
  for i in $(seq 20); do
    printf 'MANY.txt:%d: warning: this line is 256 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 2 pieces, each a line of its own, the second from column 256 on; break the line or shorten it\n' "$i"
  done
  printf 'quarn-convert: MANY.txt: 1 more error and 1 more warning, not listed; the first 20 are above\n'
  printf 'quarn-convert: 1 error: MANY.DAT not written\n'
} > ../many.err
run "an error and a warning past twenty" 1 ../many.err -- MANY.txt
rm FF.txt MANY.txt

# Memory grows with the input alone: 10 MB of 0xFF convert within 100 MB of address space, and
# an input too large for the memory there is is a message and status 2, never an abort. The
# sanitizers reserve more address space than any such limit, and Wine has no such limit.
if [ -z "$windows" ] && [ -z "${QUARN_TEST_SANITIZED:-}" ]; then
  head -c 10485760 /dev/zero | tr '\0' '\377' > FF10.txt
  (ulimit -v 100000 && "$convert" FF10.txt > /dev/null 2> "$work/got.err"; echo $? > "$work/status")
  expect "10 MB of 0xFF in 100 MB: status 1" [ "$(cat "$work/status")" = 1 ]
  expect "10 MB of 0xFF in 100 MB: the count" [ "$(tail -n 2 "$work/got.err" | head -n 1)" = "quarn-convert: FF10.txt: 10485740 more errors, not listed; the first 20 are above" ]
  rm FF10.txt
  head -c 62914560 /dev/zero | tr '\0' 'a' > HUGE.txt
  printf 'quarn-convert: HUGE.txt: not enough memory to convert it; nothing written\n' > ../huge.err
  (ulimit -v 100000 && "$convert" HUGE.txt > "$work/got.out" 2> "$work/got.err"; echo $? > "$work/status")
  expect "out of memory: status 2" [ "$(cat "$work/status")" = 2 ]
  expect "out of memory: the message" cmp -s "$work/got.err" ../huge.err
  expect "out of memory: nothing written" [ ! -e HUGE.DAT ]
  expect "out of memory: no temporary file left" no_temporaries
  rm HUGE.txt
fi

# A converted line longer than quarn reads at once: a warning, and the data file all the same.
{ printf 'a%.0s' $(seq 255); printf '\n'; printf '\xC3\xA9%.0s' $(seq 52); printf '\n'; } > LONG.txt
printf 'LONG.txt:2: warning: this line is 260 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 2 pieces, each a line of its own, the second from column 52 on; break the line or shorten it\n' > ../long.err
run "long line" 0 ../long.err -- LONG.txt
expect "long line: written" [ "$(wc -c < LONG.DAT)" -eq $((255 + 2 + 260 + 2)) ]

# Files that cannot be read or written: status 2, the output as it was, no temporary left.
printf 'quarn-convert: nope.txt: cannot be read: No such file or directory\n' > ../missing.err
# An input that cannot be read is refused: status 1; an output not written is 2.
run "missing input" 1 ../missing.err -- nope.txt
mkdir folder
printf 'quarn-convert: folder: cannot be read: it is a directory\n' > ../folder.err
run "input is a directory" 1 ../folder.err -- folder out.DAT
printf 'quarn-convert: folder: cannot be written: it is a directory; it is left as it was\n' > ../outdir.err
run "output is a directory" 2 ../outdir.err -- TAPE.txt folder
# Windows says a path through a file does not exist.
notdir="Not a directory"
[ -z "$windows" ] || notdir="No such file or directory"
printf 'quarn-convert: TAPE.DAT/x.DAT: cannot be written: %s; it is left as it was\n' "$notdir" > ../notdir.err
run "output under a file" 2 ../notdir.err -- TAPE.txt TAPE.DAT/x.DAT
# A full device and a file size limit are POSIX's.
if [ -w /dev/full ] && [ -z "$windows" ]; then
  printf 'quarn-convert: /dev/full: cannot be written: No space left on device; it is left as it was\n' > ../full.err
  run "full device" 2 ../full.err -- TAPE.txt /dev/full
  expect "/dev/full is still a device" [ -c /dev/full ]
fi
# A file size limit of 1 KiB: the temporary file cannot grow past it.
if [ -z "$windows" ]; then
  for _ in $(seq 100); do printf 'a line of some twenty bytes\n'; done > BIG.txt
  cp ../old BIG.DAT
  printf 'quarn-convert: BIG.DAT: cannot be written: File too large; it is left as it was\n' > ../big.err
  (ulimit -f 1 && "$convert" -f BIG.txt > "$work/got.out" 2> "$work/got.err"; echo $? > "$work/status")
  expect "size limit: status 2" [ "$(cat "$work/status")" = 2 ]
  expect "size limit: message" cmp -s "$work/got.err" ../big.err
  expect "size limit: output as it was" cmp -s BIG.DAT ../old
  expect "no temporary file left" no_temporaries
fi

# The output is written as the shell's ">" would write it (POSIX: links, modes, users, mounts).
if [ -z "$windows" ]; then
  cp ../TAPE.want ../want.DAT
  # Through links, also a chain and one to a file not there yet: the file named is written, the
  # links stay.
  mkdir sub
  cp ../old real.DAT
  ln -s real.DAT to-real.DAT
  ln -s sub/new.DAT dangling.DAT
  ln -s chain2.DAT chain1.DAT
  ln -s sub/end.DAT chain2.DAT
  ln -s ../real.DAT sub/up.DAT
  for link in to-real.DAT dangling.DAT chain1.DAT sub/up.DAT; do
    run "through the link $link" 0 "$none" -- -f TAPE.txt "$link"
    expect "$link: still a link" [ -L "$link" ]
  done
  expect "the file a link names is replaced" cmp -s real.DAT ../want.DAT
  expect "a dangling link's file is made" cmp -s sub/new.DAT ../want.DAT
  expect "a chain's last file is made" cmp -s sub/end.DAT ../want.DAT
  expect "links: no temporary file left" no_temporaries
  # The default output is a name of quarn-convert's own, beside the input in a folder that may
  # be someone else's: a link in its place (to a file, to one not there yet) or a FIFO is
  # refused with one message naming it, -f or not, and nothing is written or waited on.
  mkdir shared
  cp TAPE.txt shared/TAPE.txt
  made() {
    printf 'quarn-convert: shared/TAPE.DAT: error: %s; a file this program names itself is only ever written as a regular file of its own, never through a link; name the output file to write it there\n' "$1" > ../made.err
  }
  made "it is a symbolic link"
  cp ../old real.DAT
  ln -s ../real.DAT shared/TAPE.DAT
  run "a link in place of the default output" 2 ../made.err -- shared/TAPE.txt
  run "a link in place of the default output, -f" 2 ../made.err -- -f shared/TAPE.txt
  expect "the file the link names is as it was" cmp -s real.DAT ../old
  rm shared/TAPE.DAT && ln -s ../sub/made.DAT shared/TAPE.DAT
  run "a dangling link in place of the default output" 2 ../made.err -- shared/TAPE.txt
  expect "nothing made where the link points" [ ! -e sub/made.DAT ]
  rm shared/TAPE.DAT && mkfifo shared/TAPE.DAT
  made "it is not a regular file"
  timeout 20 "$program" shared/TAPE.txt > ../got.out 2> ../got.err
  expect "a FIFO in place of the default output: status 2, not a hang" [ $? -eq 2 ]
  expect "a FIFO in place of the default output: the message" cmp -s ../got.err ../made.err
  rm shared/TAPE.DAT
  run "no link in the way: the default output written" 0 "$none" -- shared/TAPE.txt
  expect "no link in the way: the data file" cmp -s shared/TAPE.DAT ../want.DAT
  # A replaced file keeps its permission bits, which no umask would give a new one.
  cp ../old mode.DAT
  chmod 0604 mode.DAT
  run "mode kept" 0 "$none" -- -f TAPE.txt mode.DAT
  expect "mode kept: 0604" [ "$(stat -c %a mode.DAT)" = 604 ]

  # What this user may not write is refused, as the shell refuses it. Root may write anything,
  # so these run as nobody.
  mkdir user
  cp TAPE.txt user/
  cp ../old user/locked.DAT
  chmod 0444 user/locked.DAT
  mkdir user/shut
  cp ../old user/shut/open.DAT
  chmod 0555 user/shut
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup user
    chmod 0755 "$work"
    printf '#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups "%s" "$@"\n' "$convert" > ../as-user
  else
    printf '#!/bin/sh\nexec "%s" "$@"\n' "$convert" > ../as-user
  fi
  chmod +x ../as-user
  program=$work/as-user
  cd user || exit 1
  printf 'quarn-convert: locked.DAT: cannot be written: Permission denied; it is left as it was\n' > ../../locked.err
  run "a write-protected output" 2 ../../locked.err -- -f TAPE.txt locked.DAT
  expect "write-protected: as it was" cmp -s locked.DAT ../../old
  expect "write-protected: still 0444" [ "$(stat -c %a locked.DAT)" = 444 ]
  printf 'quarn-convert: shut/new.DAT: cannot be written: Permission denied; it is left as it was\n' > ../../shut.err
  run "a new file in a folder that cannot be written" 2 ../../shut.err -- TAPE.txt shut/new.DAT
  printf 'quarn-convert: shut/open.DAT: cannot be written: Permission denied; it is left as it was\n' > ../../open.err
  run "a writable file in a folder that cannot be written" 2 ../../open.err -- -f TAPE.txt shut/open.DAT
  expect "shut folder: the file as it was" cmp -s shut/open.DAT ../../old
  expect "shut folder: nothing new" [ "$(ls shut)" = open.DAT ]
  cd .. || exit 1
  program=$convert
  # Root replaces another user's file as the shell would: it stays that user's.
  if [ "$(id -u)" -eq 0 ]; then
    cp ../old owned.DAT
    chown nobody:nogroup owned.DAT
    run "another user's file, by root" 0 "$none" -- -f TAPE.txt owned.DAT
    expect "another user's file: still theirs" [ "$(stat -c %U:%G owned.DAT)" = nobody:nogroup ]
  fi
  chmod -R u+w user

  # A read-only file system, where this system lets us mount one in a namespace of our own.
  mkdir rofs
  if unshare -m true 2> /dev/null; then
    unshare -m sh -c '
      mount -t tmpfs none rofs && cp ../old rofs/old.DAT && mount -o remount,ro rofs || exit 99
      "$1" -f TAPE.txt rofs/old.DAT 2> rofs.err; echo $? > rofs.status
      cmp -s rofs/old.DAT ../old && echo kept > rofs.kept
      "$1" TAPE.txt rofs/new.DAT 2>> rofs.err; echo $? >> rofs.status
      ls -A rofs > rofs.list' sh "$convert"
    printf 'quarn-convert: rofs/%s.DAT: cannot be written: Read-only file system; it is left as it was\n' old new > ../rofs.err
    expect "read-only file system: status 2 twice" [ "$(cat rofs.status 2> /dev/null)" = "2
2" ]
    expect "read-only file system: the reason" cmp -s rofs.err ../rofs.err
    expect "read-only file system: the file as it was" [ -e rofs.kept ]
    expect "read-only file system: nothing new" [ "$(cat rofs.list 2> /dev/null)" = old.DAT ]
    rm -f rofs.err rofs.status rofs.kept rofs.list
  else
    echo "note: no mount namespace here; the read-only file system is not tried"
  fi

  # Ctrl-C or SIGTERM while the output is being written: no temporary file is left, the old
  # output stays, and the shell learns of the signal (128 + its number). The input is large
  # enough that the write lasts; a run that ends before its temporary file is seen is tried
  # again with twice the input.
  old_or_whole() {  # old_or_whole FILE LINES: FILE is ../old, or LINES lines each ended by CR LF
    cmp -s "$1" ../old || { [ "$(grep -c $'\r$' "$1")" -eq "$2" ] && [ "$(wc -l < "$1")" -eq "$2" ]; }
  }
  for signal in INT:130 TERM:143; do
    name=${signal%%:*}
    lines=200000
    caught=
    for _ in 1 2 3 4 5; do
      yes 'A title of some fifty bytes on a line of the tape list' | head -n "$lines" > HUGE.txt
      cp ../old SIG.DAT
      # Only this run's temporary file counts (a broken build leaves its own behind).
      rm -f SIG.DAT.*.tmp
      # A program started in the background of a script has SIGINT ignored: give it back.
      env --default-signal=INT "$convert" -f HUGE.txt SIG.DAT 2> sig.err &
      pid=$!
      while kill -0 "$pid" 2> /dev/null; do
        temporaries=(SIG.DAT.*.tmp)
        if [ -e "${temporaries[0]}" ]; then
          kill -s "$name" "$pid"
          caught=1
          break
        fi
      done
      wait "$pid"
      status=$?
      [ -n "$caught" ] && break
      lines=$((lines * 2))
    done
    expect "SIG$name mid-write: caught while writing" [ -n "$caught" ]
    expect "SIG$name mid-write: status ${signal#*:}" [ "$status" -eq "${signal#*:}" ]
    expect "SIG$name mid-write: no temporary file left" no_temporaries
    # On a busy machine the signal may land just after the finished file took the old one's
    # place: whole or not at all is then the old file or every line of the new one.
    expect "SIG$name mid-write: the old output stays, or the whole new one" old_or_whole SIG.DAT "$lines"
    expect "SIG$name mid-write: nothing said" [ ! -s sig.err ]
  done
  rm -f HUGE.txt SIG.DAT sig.err
fi

# The round trip: every bundled data file that is valid CP932 comes back byte for byte.
mkdir ../trip
round_trips=0
bundled=("$root"/examples/*.DAT "$root"/tests/golden/*.dat)
for data in "${bundled[@]}"; do
  name=$(basename "$data")
  "$convert" --to-utf8 "$data" "../trip/$name.txt" 2> /dev/null
  status=$?
  if [ "$status" -eq 1 ]; then  # not valid CP932: the host's iconv must agree, where it has CP932
    if iconv -f CP932 -t UTF-8 < /dev/null > /dev/null 2>&1; then
      expect "$name is no CP932 for iconv either" is_no_cp932 "$data"
    fi
    continue
  fi
  expect "$name to UTF-8" [ "$status" -eq 0 ]
  "$convert" "../trip/$name.txt" "../trip/$name" 2> "../trip/$name.err"
  expect "$name back: status 0" [ $? -eq 0 ]
  # A line that printed other than typed (a bare '>', half-width katakana) is written anew and
  # warned about: every other line comes back byte for byte.
  # So is a text line with a bare '>' (OT1's inverted question mark), now written to print as '>'.
  warned=$( (sed -n 's/^[^:]*\.txt:\([0-9]*\):.* warning: .*/\1/p' "../trip/$name.err"
    grep -n '^[^#*%-].*[^\\]>.' "$data" | grep -v '<[^<]*>.$' | cut -d: -f1) | sort -un | tr '\n' ' ')
  differing=$(diff <(tr -d '\r' < "$data") <(tr -d '\r' < "../trip/$name") | sed -n 's/^\([0-9]*\)c[0-9]*$/\1/p' |
    sort -un | tr '\n' ' ')
  expect "$name back: the same bytes but on the lines warned about ($differing/$warned)" \
    [ "$differing" = "$warned" ]
  [ -n "$(sed -n '/warning/p' "../trip/$name.err")" ] || [ -n "$warned" ] || expect "$name back: the same bytes" cmp -s "$data" "../trip/$name"
  round_trips=$((round_trips + 1))
done
expect "round trips: some bundled files" [ "$round_trips" -gt 0 ]

# ---- "-": standard input and standard output, as a filter; no file named "-". Under Wine the
# runner hands standard output on as text lines (CR LF to LF), so the bytes are compared natively.
cd "$work/files" || exit 1
printf '#A\nR&B x^2\n' > filter.txt
printf '#A\r\nR\\&B x\\texttt{\\char94}2\r\n' > ../filter.want
"$convert" - - < filter.txt > filter.out 2> filter.err
expect "- -: status 0" [ $? -eq 0 ]
expect "- -: nothing on standard error" [ ! -s filter.err ]
# (Under Wine the runner refuses its LF lines, as it should: the status is compared natively.)
"$convert" --to-utf8 ../filter.want - > back.out 2> filter.err
status=$?
expect "--to-utf8 FILE -: no file named -" [ ! -e ./- ]
if [ -z "$windows" ]; then
  expect "--to-utf8 FILE -: status 0" [ "$status" -eq 0 ]
  "$convert" - - < filter.txt > filter.out
  expect "- -: the data file on standard output" cmp -s filter.out ../filter.want
  "$convert" - < filter.txt > filter.out 2> filter.err
  expect "- alone: standard output by default" cmp -s filter.out ../filter.want
  "$convert" --to-utf8 - < ../filter.want > back.out
  expect "--to-utf8 - : back as typed" cmp -s back.out filter.txt
  "$convert" --to-utf8 ../filter.want - > back.out
  expect "--to-utf8 FILE -: standard output" cmp -s back.out filter.txt
fi
printf '#A\n\xf0\x9f\x98\x80\n' | "$convert" - - > filter.out 2> filter.err
expect "- with an error: status 1" [ $? -eq 1 ]
expect "- with an error: nothing on standard output" [ ! -s filter.out ]
expect "- with an error: the message names standard input" grep -q '^(standard input):2:1: error: U+1F600' filter.err
expect "- with an error: standard output named" grep -qx 'quarn-convert: 1 error: (standard output) not written' filter.err

finish convert_cli
