#!/usr/bin/env bash
# quarn-import as a user runs it: audio files made here with ffmpeg and tagged (one title with
# Shift-JIS bytes in a Latin-1 ID3 frame, made with id3v2), a CUE sheet with its audio file,
# playlists, CSV exports in UTF-16 and Shift-JIS, a list pasted on standard input; each data
# file compared with one worked out by hand, the side totals read back with quarn-check --times,
# and the refusals: an existing output, an output that is a source, nothing understood, a
# source that cannot be read. In a Windows build (under Wine) the audio cases are left out: it
# reads no audio files, and says so; so does a build made without TagLib.
# Usage: import_cli_test.sh QUARN_IMPORT QUARN_CHECK
set -u
check=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fixtures=$(cd "$(dirname "$0")" && pwd)/fixtures
source "$(dirname "$0")/../cli_lib.sh" "$1"
import=$program

# want NAME: standard input (UTF-8, LF) as the data file's bytes (CP932, CR LF), by iconv.
want() { iconv -f UTF-8 -t CP932 | sed 's/$/\r/' > "$1"; }
# same NAME GOT WANT: passes when the files are the same bytes, else shows them in UTF-8.
same() {
  if cmp -s "$2" "$3"; then pass; else
    fail "$1"
    diff <(iconv -f CP932 -t UTF-8 "$2" 2>&1) <(iconv -f CP932 -t UTF-8 "$3") | head -n 20
  fi
}
# times FILE: quarn-check's --times rows "SIDE SECONDS TAPE RESULT".
times() { "$check" --times --format tsv "$1" | tr -d '\r' | awk -F'\t' 'NR > 1 { print $2, $5, $6, $8 }'; }
# status_of ARGS...: quarn-import's exit status, its standard error in ../err.
status_of() {
  "$import" "$@" 2> err
  echo $?
}

# A silent tone of SECONDS in FILE, with the ffmpeg options after it (tags, codec).
tone() {
  local file=$1 seconds=$2
  shift 2
  ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=8000:cl=mono -t "$seconds" "$@" "$file"
}

# A build without TagLib (Windows, or one made with QUARN_IMPORT_AUDIO=OFF) says so in --help.
"$import" --help > help.out
if grep -q 'This build reads no audio files' help.out; then audio=; else audio=yes; fi
if [ -n "$windows" ]; then
  expect "--help says the Windows build reads no audio files" test -z "$audio"
fi

if [ -n "$audio" ]; then
  for tool in ffmpeg id3v2 iconv; do
    command -v $tool > /dev/null || { echo "FAIL $tool is not installed (Debian: ffmpeg, id3v2, libc-bin)"; exit 1; }
  done

  # ---- a folder of audio files of each kind: track-number order, then name order
  mkdir album
  tone album/b.mp3 61 -c:a libmp3lame -b:a 8k
  # 日本の歌 in Shift-JIS, stored in a Latin-1 frame as Japanese taggers did.
  id3v2 --id3v2-only -t "$(printf '\x93\xFA\x96\x7B\x82\xCC\x89\xCC')" -a "The Band" -A "Demo Album" -T 1 album/b.mp3
  tone album/a.mp3 62 -c:a libmp3lame -b:a 8k
  # Café in Latin-1, which stays Latin-1.
  id3v2 --id3v2-only -t "$(printf 'Caf\xe9')" -a "The Band" -A "Demo Album" -T 2 album/a.mp3
  tone album/c.flac 63 -metadata title="Flac Song" -metadata artist="The Band" -metadata track=3
  tone album/e.ogg 64 -c:a libvorbis -metadata title="Vorbis Song" -metadata artist="The Band"
  tone album/d.opus 65 -c:a libopus -metadata title="Opus Song" -metadata artist="The Band"
  tone album/f.m4a 66 -c:a aac -metadata title="AAC Song" -metadata artist="The Band"
  tone album/g.wav 67 -metadata title="Wave Song" -metadata artist="The Band"
  printf 'not audio\n' > album/cover.txt
  # Numbered tracks first; then d.opus, e.ogg, f.m4a, g.wav by file name. Auto split: 1:01
  # 1:02 1:03 1:05 | 1:04 1:06 1:07 (4:11 and 3:17 — the most even break, 3:06 against 4:22 the
  # other way) on the shortest tape, a C46.
  want want.DAT <<'EOF'
% quarn-import: album

*T
Demo Album
The Band
*A
日本の歌 \hfill 1:01
Caf\'{e} \hfill 1:02
Flac Song \hfill 1:03
Opus Song \hfill 1:05
*
*B
Vorbis Song \hfill 1:04
AAC Song \hfill 1:06
Wave Song \hfill 1:07
*
EOF
  expect "folder: status" test "$(status_of album)" -eq 0
  same "folder: data file" album.DAT want.DAT
  expect "folder: nothing on standard error" test ! -s err
  expect "folder: side totals" test "$(times album.DAT)" = "$(printf 'A 251 C46 fits\nB 197 C46 fits')"

  # ---- a CUE sheet: its FILE read for the last track's length; a second FILE missing
  tone disc.flac 300
  printf 'REM GENRE Rock\r\nREM DATE 1994\r\nREM COMPOSER ""\r\nPERFORMER "The Band"\r\nTITLE "Live Disc"\r\n' > live.cue
  printf 'FILE "disc.flac" WAVE\r\n\r\n  TRACK 01 AUDIO\r\n    TITLE "Opening"\r\n    INDEX 01 00:00:00\r\n' >> live.cue
  printf '  TRACK 02 AUDIO\r\n    TITLE "Second"\r\n    REM COMPOSER ""\r\n    INDEX 00 01:59:00\r\n    INDEX 01 02:00:38\r\n' >> live.cue
  printf '  TRACK 03 AUDIO\r\n    TITLE "Third"\r\n    INDEX 01 03:30:00\r\n' >> live.cue
  printf 'FILE "gone.wav" WAVE\r\n  TRACK 04 AUDIO\r\n    TITLE "Encore"\r\n    INDEX 01 00:00:00\r\n' >> live.cue
  printf 'FLUX 1\r\n' >> live.cue
  # 2:00.507 rounds to 2:01; 3:30 - 2:00.507 = 1:29.49; 5:00 - 3:30 = 1:30. The untimed encore
  # counts as nothing: 2:01 | 1:29 1:30 0:00.
  want want.DAT <<'EOF'
% quarn-import: live.cue

*T
Live Disc
The Band
*D
1994
*S
CD
*A
Opening \hfill 2:01
*
*B
Second \hfill 1:29
Third \hfill 1:30
Encore
*
EOF
  printf '%s\n' 'quarn-import: live.cue:20: warning: the last track of FILE gone.wav has no length without that audio file: written without a time' \
    'quarn-import: live.cue:23: warning: not a CUE command; left out' \
    'quarn-import: warning: 1 track(s) without a time count as 0:00 in the split' > want.err
  expect "cue: status" test "$(status_of live.cue)" -eq 1
  same "cue: data file" live.DAT want.DAT
  expect "cue: messages" cmp -s err want.err
  expect "cue: side totals" test "$(times live.DAT)" = "$(printf 'A 121 C46 fits\nB 179 C46 untimed')"

  # ---- an M3U playlist in CP932 naming one audio file that is there
  printf '#EXTM3U\r\n#PLAYLIST:Road Mix\r\n#EXTINF:245,Deep Purple - Highway Star\r\nhttp://radio.invalid/a.mp3\r\n' > mix.m3u
  printf '#EXTINF:-1,\x95\x97 - \x8C\x8E\r\nmoon.mp3\r\n#EXTINF:10,Old Title\r\nalbum/c.flac\r\n' >> mix.m3u
  want want.DAT <<'EOF'
% quarn-import: mix.m3u
% tape: C60

*T
Road Mix
*
*A
Deep Purple - Highway Star \hfill 4:05
風 - 月
The Band - Flac Song \hfill 1:03
*
EOF
  # The first line is a little too wide for its box: quarn-check's finding says so.
  expect "m3u: status" test "$(status_of --tape 60 --split as-given mix.m3u)" -eq 1
  expect "m3u: the check's finding" grep -q '^mix.DAT:8: warning: side A track 1 "Deep Purple - Highway Star \\hfill 4:05" is too wide for its box' err
  same "m3u: data file" mix.DAT want.DAT
  expect "m3u: side totals" test "$(times mix.DAT)" = "$(printf 'A 308 C60 untimed\nB 0 C60 fits')"
  # ---- a playlist and a CUE sheet open only files inside their own folder tree: an entry that
  # climbs out, an absolute one and a link that leads out are their own text, with a note
  mkdir -p private shared/sub
  tone private/secret.mp3 3 -c:a libmp3lame -b:a 8k
  id3v2 --id3v2-only -t "SECRET TAG" -a "Private" private/secret.mp3
  cp private/secret.mp3 shared/sub/inside.mp3
  id3v2 --id3v2-only -t "Inside Tag" -a "Shared" shared/sub/inside.mp3
  ln -s ../private/secret.mp3 shared/link.mp3
  printf '#EXTM3U\n../private/secret.mp3\n%s/private/secret.mp3\nsub/../../private/secret.mp3\nsub/inside.mp3\nlink.mp3\n' "$PWD" > shared/list.m3u8
  want want.DAT <<'EOF'
% quarn-import: shared/list.m3u8

*T
Shared
*
*A
secret
secret
secret
Inside Tag \hfill 0:03
link
*
EOF
  "$import" --split as-given -o shared.DAT shared/list.m3u8 2> err
  same "outside the folder: data file, no tag read from outside" shared.DAT want.DAT
  expect "outside the folder: ../ named with its line" grep -qF 'quarn-import: shared/list.m3u8:2: warning: "../private/secret.mp3" is outside the list'"'"'s folder: not opened, the entry'"'"'s own text used' err
  expect "outside the folder: the absolute name" grep -qF "shared/list.m3u8:3: warning: \"$PWD/private/secret.mp3\" is outside" err
  expect "outside the folder: sub/../.." grep -qF 'shared/list.m3u8:4: warning: "sub/../../private/secret.mp3" is outside' err
  expect "outside the folder: the link" grep -qF 'shared/list.m3u8: warning: "link.mp3" leads outside the list'"'"'s folder through a link' err
  expect "outside the folder: no tag of the private file anywhere" test -z "$(grep -a 'SECRET' shared.DAT err)"
  printf 'TITLE "Leak"\nFILE "../private/secret.mp3" MP3\n  TRACK 01 AUDIO\n    TITLE "One"\n    INDEX 01 00:00:00\n' > shared/leak.cue
  "$import" -o leak.DAT shared/leak.cue 2> err
  expect "cue outside the folder: named with its line" grep -qF 'quarn-import: shared/leak.cue:2: warning: "../private/secret.mp3" is outside' err
  expect "cue outside the folder: untimed, not read" grep -qF 'shared/leak.cue:3: warning: the last track of FILE ../private/secret.mp3 has no length' err
fi

# ---- exports: a music player's UTF-16 text, a spreadsheet's Shift-JIS CSV; two sources, two sides
printf 'Name\tArtist\tTime\n\xE5\xA4\xA2\t\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89\t3:05\nSecond\t\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89\t40:00\n' |
  iconv -f UTF-8 -t UTF-16 > player.txt
printf 'No.,\xE6\x9B\xB2\xE5\x90\x8D,\xE3\x82\xA2\xE3\x83\xBC\xE3\x83\x86\xE3\x82\xA3\xE3\x82\xB9\xE3\x83\x88,\xE9\x95\xB7\xE3\x81\x95\r\n' > sheet.utf8
printf '1,"\xE5\xA4\x9C, \xE9\x9B\xA8",\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89,4:10\r\n2,Bad Time,\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89,4m\r\n' >> sheet.utf8
iconv -f UTF-8 -t CP932 sheet.utf8 > sheet.csv
want want.DAT <<'EOF'
% quarn-import: player.txt, sheet.csv

*T
バンド
*
*A
夢 \hfill 3:05
Second \hfill 40:00
*
*B
夜, 雨 \hfill 4:10
Bad Time
*
EOF
printf '%s\n' 'quarn-import: sheet.csv:3: warning: the time "4m" is not m:ss, h:mm:ss, seconds or milliseconds: written without a time' > want.err
expect "exports: status" test "$(status_of player.txt sheet.csv -o two.DAT)" -eq 1
same "exports: data file" two.DAT want.DAT
expect "exports: messages" cmp -s err want.err
expect "exports: side totals" test "$(times two.DAT)" = "$(printf 'A 2585 C90 fits\nB 250 C90 untimed')"

# ---- a list pasted on standard input, sides given, full-width digits
printf 'Side A\n1. Highway Star 6:08\n2) Radar Love (5:53)\nB\xE9\x9D\xA2\n01 - \xE6\x9C\x88 \xEF\xBC\x94\xEF\xBC\x9A\xEF\xBC\x93\xEF\xBC\x92\nB2 Last Exit 4\xE5\x88\x86' > pasted
printf '10\xE7\xA7\x92\nShow more\n' >> pasted
want want.DAT <<'EOF'
% quarn-import: (standard input)

*T
Road Songs
*
*A
Highway Star \hfill 6:08
Radar Love \hfill 5:53
*
*B
月 \hfill 4:32
Last Exit \hfill 4:10
*
EOF
printf '%s\n' 'quarn-import: (standard input):7: warning: not understood as a track (write a number before the title or its time after it); left out' > want.err
"$import" --title "Road Songs" -o pasted.DAT - < pasted 2> err
expect "pasted: status" test $? -eq 1
same "pasted: data file" pasted.DAT want.DAT
expect "pasted: messages" cmp -s err want.err
expect "pasted: side totals" test "$(times pasted.DAT)" = "$(printf 'A 721 C46 fits\nB 522 C46 fits')"

# ---- a list too long for the tape named: written whole, with how far over
printf '1. One 20:00\n2. Two 20:00\n3. Three 20:00\n' > long.txt
# Said twice: by the split, and by quarn-check's finding on the file, on side A's first line past the tape.
printf '%s\n' 'quarn-import: warning: the longer side runs 10:10 over a side of a C60 (29:50 after the leader): written whole, not cut; name a longer tape with --tape' \
  "long.DAT:6: warning: side A's timed lines come to 40:00, 10:10 over what a side of the C60 named on line 2 holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: use a C90, the shortest tape that holds both sides as they are" > want.err
expect "too long: status" test "$(status_of --tape C60 long.txt)" -eq 1
expect "too long: message" cmp -s err want.err
expect "too long: side totals" test "$(times long.DAT)" = "$(printf 'A 2400 C60 over\nB 1200 C60 fits')"

# ---- a title too wide for its box: quarn-check's finding on the file as written
printf '1. A Title Much Too Long For The Narrow Box Of A Track Line On The Card 3:00\n' > wide.txt
expect "wide: status" test "$(status_of wide.txt)" -eq 1
expect "wide: the check's finding, in its form" grep -q '^wide.DAT:4: warning: side A track 1 ".*" is too wide for its box' err

# ---- exports as the exporters write them (fixtures/): a music player's Export Playlist (UTF-16LE
# with its mark, tabs, CR line ends, Time in seconds) and a streaming exporter's CSV (Track
# Duration (ms)); the titles printed as typed, never a directive
cp "$fixtures/Export Playlist.txt" "$fixtures/streaming_export.csv" .
want want.DAT <<'EOF'
% quarn-import: Export Playlist.txt

*A
Simon \& Garfunkel - Bridge Over Troubled Water \hfill 4:53
David Bowie - \texttt{\char34}Heroes\texttt{\char34} \hfill 6:11
*
*B
Earth, Wind \& Fire - September \hfill 3:35
歌手 - ガンダム \hfill 3:04
*
EOF
"$import" -o player.DAT "Export Playlist.txt" 2> err
same "Export Playlist: data file" player.DAT want.DAT
expect "Export Playlist: side totals in seconds" test "$(times player.DAT)" = "$(printf 'A 664 C46 fits\nB 399 C46 fits')"
want want.DAT <<'EOF'
% quarn-import: streaming_export.csv

*A
Crystal Waters - 100\symbol{37} Pure Love \hfill 3:36
Various - R\&B Hits \#1 \hfill 3:04
*
*B
Lamb of God - *B Injected \hfill 5:04
*
EOF
"$import" -o stream.DAT streaming_export.csv 2> err
same "Track Duration (ms): data file" stream.DAT want.DAT
expect "Track Duration (ms): side totals" test "$(times stream.DAT)" = "$(printf 'A 400 C46 fits\nB 304 C46 fits')"

# A column of nothing but 0:00 is a warning and no times, never a tape that "fits".
printf 'Name\tTime (ms)\nOne\t185\nTwo\t240\n' > zero.tsv
expect "all 0:00: status" test "$(status_of zero.tsv -o zero.DAT)" -eq 1
expect "all 0:00: warned" grep -qF 'quarn-import: zero.tsv:1: warning: every time in the column "Time (ms)" reads as 0:00' err
expect "all 0:00: untimed, not fits" test "$(times zero.DAT)" = "$(printf 'A 0 C46 untimed\nB 0 C46 fits')"

# ---- a pasted list with TeX's and quarn's own characters: each line a track as typed
printf '1. Simon & Garfunkel 3:00\n2. 100%% Pure Love 4:00\n3. *B Injected 2:00\n4. x^2 ~ "Q" 1:00\n5. \xef\xbd\xb6\xef\xbe\x9e\xef\xbe\x9d 1:00\n' > specials.txt
want want.DAT <<'EOF'
% quarn-import: (standard input)

*A
Simon \& Garfunkel \hfill 3:00
100\symbol{37} Pure Love \hfill 4:00
*
*B
\symbol{42}B Injected \hfill 2:00
x\texttt{\char94}2 \texttt{\char126} \texttt{\char34}Q\texttt{\char34} \hfill 1:00
ガン \hfill 1:00
*
EOF
"$import" -o specials.DAT - < specials.txt 2> err
same "pasted specials: data file" specials.DAT want.DAT
expect "pasted specials: five tracks, none lost" test "$(times specials.DAT)" = "$(printf 'A 420 C46 fits\nB 240 C46 fits')"

# ---- memory: a pasted list of 20 MB takes at most 4 times its size (and the program's own
# 40 MB), as /usr/bin/time measures the peak; not under the sanitizers, which reserve more
if [ -z "$windows" ] && [ -z "${QUARN_TEST_SANITIZED:-}" ] && [ -x /usr/bin/time ]; then
  awk 'BEGIN { for (i = 0; i < 400000; i++) printf "%d. Some Song Title Number %d & Friends 3:%02d\n", i % 99 + 1, i, i % 60 }' > huge.txt
  size_kb=$(( $(wc -c < huge.txt) / 1024 ))
  /usr/bin/time -f '%M' -o huge.rss "$import" -o huge.DAT huge.txt 2> /dev/null
  peak_kb=$(tail -n 1 huge.rss)
  expect "memory: peak ${peak_kb} kB for ${size_kb} kB of list, within 4 times and 40 MB" \
    test "$peak_kb" -le $(( 4 * size_kb + 40960 ))
  expect "memory: the tracks past the limit counted, not kept" test "$(grep -c 'hfill' huge.DAT)" -eq 1000
fi

# ---- refusals: nothing half-written, nothing replaced
cp long.DAT kept.DAT
expect "existing output: status" test "$(status_of long.txt -o kept.DAT)" -eq 2
printf '%s\n' 'quarn-import: kept.DAT: error: already exists; nothing written (add --force to replace it, or name another with -o)' > want.err
expect "existing output: message" cmp -s err want.err
expect "existing output: kept" cmp -s kept.DAT long.DAT
if [ -z "$windows" ]; then
  expect "a device is no file to keep" test "$(status_of --title "Road Songs" -o /dev/null - < pasted)" -eq 1
fi
expect "--force replaces it" test "$(status_of --force --title "Road Songs" -o kept.DAT - < pasted)" -eq 1
same "--force: the new file" kept.DAT pasted.DAT
# The default output, named after the source in a folder that may be someone else's: a link in
# its place (to a file outside, or to one not there yet, with --force or without), a FIFO or a
# directory is refused with one message naming it, status 2, nothing written and nothing waited
# on. The same name given with -o is the user's: written through the link, as the shell writes.
if [ -z "$windows" ]; then
  mkdir given elsewhere
  echo "their own" > elsewhere/bashrc
  cp long.txt given/long.txt
  made() {
    printf 'quarn-import: given/long.DAT: error: %s; a file this program names itself is only ever written as a regular file of its own, never through a link; name the output with -o to write it there, or remove what is in its place\n' "$1" > want.err
  }
  made "it is a symbolic link"
  ln -s ../elsewhere/bashrc given/long.DAT
  for force in "" --force; do
    # shellcheck disable=SC2086
    expect "a link in place of the default output $force: status" test "$(status_of $force given/long.txt)" -eq 2
    expect "a link in place of the default output $force: message" cmp -s err want.err
    expect "a link in place of the default output $force: the file outside kept" [ "$(cat elsewhere/bashrc)" = "their own" ]
  done
  rm given/long.DAT && ln -s ../elsewhere/new.DAT given/long.DAT
  expect "a dangling link in place of the default output: status" test "$(status_of given/long.txt)" -eq 2
  expect "a dangling link in place of the default output: message" cmp -s err want.err
  expect "a dangling link in place of the default output: nothing made" test ! -e elsewhere/new.DAT
  rm given/long.DAT && mkfifo given/long.DAT
  made "it is not a regular file"
  timeout 20 "$import" given/long.txt 2> err
  expect "a FIFO in place of the default output: status 2, not a hang" test $? -eq 2
  expect "a FIFO in place of the default output: message" cmp -s err want.err
  # What the source gives, written to a name of the user's where nothing is in the way.
  reference=$(status_of given/long.txt -o named.DAT)
  rm given/long.DAT && ln -s ../elsewhere/bashrc given/long.DAT
  expect "the output named by the user: through the link" test "$(status_of --force given/long.txt -o given/long.DAT)" -eq "$reference"
  expect "the user's link stays" test -L given/long.DAT
  same "the file the user's link names is the data file" elsewhere/bashrc named.DAT
  rm given/long.DAT
  expect "no link in the way: the default output written" test "$(status_of given/long.txt)" -eq "$reference"
  same "no link in the way: the data file" given/long.DAT named.DAT
fi
cp long.txt self.txt
expect "output is a source: status" test "$(status_of --force self.txt -o self.txt)" -eq 2
expect "output is a source: kept" cmp -s self.txt long.txt
expect "output is a source: message" grep -q 'would write over the input file self.txt' err
printf 'nothing here\nat all\n' > junk.txt
expect "nothing understood: status" test "$(status_of junk.txt)" -eq 1
expect "nothing understood: nothing written" test ! -e junk.DAT
expect "nothing understood: said" test "$(tail -n 1 err)" = 'quarn-import: no track understood in the sources; nothing written'
expect "missing source: status" test "$(status_of long.txt missing.txt -o m.DAT)" -eq 1
expect "missing source: nothing written" test ! -e m.DAT
expect "unknown option" test "$(status_of --frobnicate long.txt)" -eq 2
expect "bad --split" test "$(status_of --split half long.txt)" -eq 2
expect "bad --tape" test "$(status_of --tape X60 long.txt)" -eq 2
expect "standard input needs -o" test "$(status_of - < pasted)" -eq 2
leftovers=$(ls -a | grep -c '^\.quarn\|\.tmp' || true)
expect "no temporary file left" test "$leftovers" -eq 0

finish import_cli
