#!/usr/bin/env bash
# Faults around the built program's two files, chosen so that they hold for root too (who
# ignores file permissions): output paths through a missing directory or a regular file,
# names that cannot be data files, a data file that cannot be read, a full disk in
# mid-document, and a data file that names itself through a hard link. In every case the data
# file must come out byte-identical.
# Usage: fault_test.sh QUARN
set -u
source "$(dirname "$0")/cli_lib.sh" "$1"
quarn=$program

# run NAME STATUS CONSOLE_FILE ARG: runs quarn on ARG and compares status, console and stderr.
run() {
  local name=$1 want_status=$2 want_console=$3
  "$quarn" "$4" > console.out 2> console.err
  local status=$?
  if [ "$status" -ne "$want_status" ] || ! cmp -s console.out "$want_console" || [ -s console.err ]; then
    fail "$name: status $status (want $want_status), console: $(od -An -c console.out | tr -s ' ' | head -c 200)"
  else
    pass
  fi
}
same() {  # same NAME FILE1 FILE2
  if cmp -s "$2" "$3"; then pass; else fail "$1: $2 differs from $3"; fi
}
absent() {  # absent PATH NAME
  if [ ! -e "$1" ] && [ ! -L "$1" ]; then pass; else fail "$2: $1 exists"; fi
}

printf '*T\r\nMorning\r\n*\r\n*A\r\nIntro <r>\r\n*\r\n' > saved
echo "keep me" > plain

# The output file cannot be opened: its name is a link into a directory that does not exist,
# or through a regular file. The error, no banner, nothing created, the data file unchanged.
for target in "nodir/TAPE.tex" "plain/TAPE.tex"; do
  rm -f TAPE.tex && cp saved TAPE.DAT && ln -s "$target" TAPE.tex
  run "output link to $target" 1 output_error.txt TAPE.DAT
  same "output link to $target keeps the data file" TAPE.DAT saved
  absent nodir "output link to $target"
  same "output link to $target keeps the regular file" plain <(echo "keep me")
done
rm -f TAPE.tex

# Names that are no data file: a path through a regular file or a missing directory, the
# empty name, a name too long for any system. The data file error names them unchanged.
long=$(printf 'L%.0s' $(seq 1 5000)).DAT
: > want.txt
before=$(ls -A)
for name in "plain/TAPE.DAT" "nodir/TAPE.DAT" "" "$long"; do
  data_error "$name" > want.txt
  run "data file '${name:0:20}'" 1 want.txt "$name"
done
if [ "$(ls -A)" = "$before" ]; then pass; else fail "names that are no data file created a file"; fi
same "regular file in the data file's name keeps it" plain <(echo "keep me")

# A two-byte name naming itself ("ex" gives "ex"), and a data file whose output name is a hard
# link to it: refused, the data file byte-identical.
cp saved ex
same_error "ex" > want.txt
run "two-byte name naming itself" 1 want.txt ex
same "two-byte data file unchanged" ex saved
cp saved HARD.DAT && ln HARD.DAT HARD.tex
same_error "HARD.tex" > want.txt
run "output name is a hard link to the data file" 1 want.txt HARD.DAT
same "hard-linked data file unchanged" HARD.DAT saved

# A missing data file whose output name is a link: the link and its target are left alone.
echo "old document" > old.tex && ln -s old.tex gone.tex
data_error "gone.dat" > want.txt
run "missing data file, output name a link" 1 want.txt gone.dat
same "link target keeps its contents" old.tex <(echo "old document")

# A data file that opens but cannot be read: a link to the program's own memory, whose first
# page is never mapped. The data file error ends the console text, and no document is left.
if ! cat /proc/self/mem > /dev/null 2>&1; then
  ln -s /proc/self/mem MEM.DAT
  "$quarn" MEM.DAT > console.out 2> console.err
  status=$?
  data_error "MEM.DAT" > want.txt
  if [ "$status" -eq 1 ] && [ "$(tail -n 1 console.out)" = "$(cat want.txt)" ] && [ ! -s console.err ] &&
     [ ! -e MEM.tex ]; then
    pass
  else
    fail "unreadable data file: status $status, console: $(od -An -c console.out | tr -s ' ' | head -c 200)"
  fi
fi

# A data file longer than one read block (64 KiB) with Ctrl-Z after the block end: a complete
# document, whose side A is the one list before the Ctrl-Z.
{
  for i in $(seq 1 300); do printf '%% filler line %03d %0200d\r\n' "$i" 0; done
  printf '*A\r\nBefore\r\n*\r\n\x1a*B\r\nAfter\r\n*\r\n'
} > BIG.DAT
cp BIG.DAT big_saved
run "data file over one block" 0 banner.txt BIG.DAT
same "big data file unchanged" BIG.DAT big_saved
if [ "$(tail -c 16 BIG.tex | od -An -c | tr -d ' \n')" = '\end{document}\r\n' ] &&
   [ "$(grep -c 'Before' BIG.tex)" = 1 ] && [ "$(grep -c 'After' BIG.tex)" = 0 ]; then
  pass
else
  fail "data file over one block: document"
fi

# A full disk in mid-document: the document outgrows the output buffer, so writes fail before
# the close. Status 255, the banner alone, the data file unchanged. A file size limit of 4 KiB
# stands in for the full disk (its signal ignored, so that the write fails instead).
if [ -z "$windows" ]; then
  { printf '*A\r\n'; for i in $(seq 1 30); do printf 'Track %02d %0200d\r\n' "$i" 0; done; } > FULL.DAT
  cp FULL.DAT full_saved
  (trap '' XFSZ && ulimit -f 4 && "$quarn" FULL.DAT > console.out 2> console.err; echo $? > status)
  if [ "$(cat status)" -eq 255 ] && cmp -s console.out banner.txt && [ ! -s console.err ]; then
    pass
  else
    fail "full disk in mid-document: status $(cat status) (want 255)"
  fi
  same "data file unchanged after a full disk" FULL.DAT full_saved
fi

# The output name is quarn's own, made beside a data file in what may be a shared folder: a
# link in its place (to a file outside, to a file not there yet, to a device), a FIFO or a
# device is refused with the output file error, before anything is written or created, and
# without waiting on the FIFO. The link, what it names and the data file are left as they were.
if [ -z "$windows" ]; then
  mkdir -p shared outside
  echo "their own file" > outside/bashrc
  cp saved shared/TAPE.DAT
  ln -s ../outside/bashrc shared/TAPE.tex
  run "output name a link to a file outside" 1 output_error.txt shared/TAPE.DAT
  same "the file the link names is unchanged" outside/bashrc <(echo "their own file")
  if [ -L shared/TAPE.tex ]; then pass; else fail "the link is left a link"; fi
  same "the data file beside the link is unchanged" shared/TAPE.DAT saved
  rm shared/TAPE.tex && ln -s ../outside/new.tex shared/TAPE.tex
  run "output name a link to a file not there yet" 1 output_error.txt shared/TAPE.DAT
  absent outside/new.tex "a link to a file not there yet"
  rm shared/TAPE.tex && ln -s /dev/null shared/TAPE.tex
  run "output name a link to a device" 1 output_error.txt shared/TAPE.DAT
  rm shared/TAPE.tex && mkfifo shared/TAPE.tex
  # timeout only guards the suite against the hang this case is about.
  timeout 20 "$quarn" shared/TAPE.DAT > console.out 2> console.err
  status=$?
  if [ "$status" -eq 1 ] && cmp -s console.out output_error.txt && [ ! -s console.err ]; then
    pass
  else
    fail "output name a FIFO: status $status (want 1; 124 is a hang)"
  fi
  if [ -p shared/TAPE.tex ]; then pass; else fail "the FIFO is left a FIFO"; fi
  # A regular file of the name is written as ever; a hard link is a regular file of its own.
  rm shared/TAPE.tex && echo "old document" > shared/TAPE.tex
  run "output name a regular file" 0 banner.txt shared/TAPE.DAT
  if grep -q Morning shared/TAPE.tex; then pass; else fail "the regular file is written"; fi
fi

finish fault
