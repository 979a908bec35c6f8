#!/usr/bin/env bash
# The typeset tests on a second TeX Live: a Debian 13 (trixie) chroot with its TeX Live 2024
# (pLaTeX on e-upTeX, which guesses the input encoding), kept outside the source tree and reused.
#
#   chroot.sh make             build the chroot unless it is there (root, debootstrap, network)
#   chroot.sh run BUILD_DIR    run the typeset tests inside it on BUILD_DIR's programs
#   chroot.sh deb PACKAGE.deb  install the Debian package in it, typeset with it, purge it
#
# The chroot lives in $QUARN_CHROOT, by default /var/cache/quarn/trixie-texlive. Debian 12's
# programs run unchanged on Debian 13, so the tests take the ones built on the host.
# QUARN_CHROOT_SUITE=bookworm makes and uses a Debian 12 one instead, in
# /var/cache/quarn/bookworm-texlive: the release the Debian package is built for.
set -euo pipefail

SUITE=${QUARN_CHROOT_SUITE:-trixie}
PACKAGES=(texlive-lang-japanese fonts-ipaexfont-mincho fonts-ipaexfont-gothic poppler-utils python3)
# On the host's own release the Debian package is installed as it is built, with quarn-import
# reading audio files through the host's TagLib: the chroot has that library already, so that
# installing the package fetches nothing.
[ "$SUITE" != bookworm ] || PACKAGES+=(libtag1v5)
ROOT=${QUARN_CHROOT:-/var/cache/quarn/$SUITE-texlive}
# Written last: the package list, then platex's version. A chroot without it is half-built
# and made again; one with another package list gets the packages added.
READY=$ROOT/.quarn-ready
SOURCE_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)

die() {
  printf 'chroot.sh: %s\n' "$*" >&2
  exit 1
}

usage() {
  sed -n '5,7s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
  exit 2
}

# The machine's own Debian mirror: the first URI of its main (not security) archive, from the
# deb822 sources or the one-line format.
host_mirror() {
  local file=/etc/apt/sources.list.d/debian.sources
  if [ -f "$file" ]; then
    awk 'BEGIN { RS = ""; FS = "\n" }
         { uris = ""; suites = ""
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^URIs:/) uris = $i
             if ($i ~ /^Suites:/) suites = $i }
           if (uris != "" && suites !~ /-security/) {
             split(uris, f, /[ \t]+/); print f[2]; exit } }' "$file"
    return
  fi
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { sub(/\[[^]]*\]/, ""); $0 = $0
                       if ($3 !~ /-security/) { print $2; exit } }'
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -- "${mounted[i]}" || true; done
  mounted=()
}
trap unmount_all EXIT

mount_proc() {
  mount -t proc proc "$1/proc"
  mounted+=("$1/proc")
}

# What a debootstrap that was stopped may have left mounted below a half-built chroot.
unmount_below() {
  local mount_point
  awk -v d="$1" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/mounts | sort -r |
    while read -r mount_point; do umount -- "$mount_point" || true; done
}

stamp() {
  printf 'packages: %s\n' "${PACKAGES[*]}"
  in_chroot "$1" platex --version | head -n 1
}

# The packages, the IPAex family for dvipdfmx (it embeds the Japanese font only once that is
# chosen), and the stamp.
install_packages() {
  local root=$1
  mount_proc "$root"
  in_chroot "$root" apt-get update
  in_chroot "$root" apt-get install -y --no-install-recommends "${PACKAGES[@]}"
  in_chroot "$root" kanji-config-updmap-sys ipaex
  in_chroot "$root" apt-get clean
  unmount_all
  stamp "$root" >"$root/.quarn-ready"
}

in_chroot() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

make_chroot() {
  if [ -f "$READY" ] && [ "$(head -n 1 -- "$READY")" = "packages: ${PACKAGES[*]}" ]; then
    printf 'chroot.sh: reusing %s (%s)\n' "$ROOT" "$(tail -n 1 -- "$READY")"
    return
  fi
  [ "$(id -u)" = 0 ] || die "building the chroot needs root."
  if [ -f "$READY" ]; then
    printf 'chroot.sh: adding packages to %s\n' "$ROOT"
    install_packages "$ROOT"
    return
  fi
  command -v debootstrap >/dev/null 2>&1 || die "debootstrap not found (Debian package debootstrap)."
  local mirror
  mirror=$(host_mirror)
  [ -n "$mirror" ] || die "no Debian mirror found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list."
  local partial=$ROOT.partial dir
  for dir in "$ROOT" "$partial"; do
    unmount_below "$dir"
    [ ! -e "$dir" ] || rm -rf --one-file-system -- "$dir"
  done
  mkdir -p -- "$(dirname -- "$ROOT")"
  printf 'chroot.sh: debootstrap %s from %s into %s\n' "$SUITE" "$mirror" "$partial"
  debootstrap --variant=minbase "$SUITE" "$partial" "$mirror"
  install_packages "$partial"
  mv -- "$partial" "$ROOT"
  printf 'chroot.sh: made %s (%s)\n' "$ROOT" "$(tail -n 1 -- "$READY")"
}

run_tests() {
  local build=$1
  [ -f "$READY" ] || die "no chroot at $ROOT: run 'chroot.sh make' first."
  [ "$(id -u)" = 0 ] || die "running the tests in the chroot needs root."
  local program
  for program in quarn quarn-pdf; do
    [ -x "$build/$program" ] || die "no $program in $build: build it first."
  done
  local stage=$ROOT/quarn
  rm -rf --one-file-system -- "$stage"
  mkdir -p -- "$stage/src" "$stage/bin"
  # The source without its build trees; the programs from the host's build.
  tar -C "$SOURCE_DIR" --exclude-vcs --exclude='./build*' -cf - . | tar -C "$stage/src" -xf -
  for program in quarn quarn-check quarn-convert quarn-pdf quarn-sheet quarn-catalog; do
    [ ! -x "$build/$program" ] || cp -- "$build/$program" "$stage/bin/"
  done
  # quarn-sheet's bundled templates, where it looks beside itself.
  [ ! -d "$build/templates" ] || cp -r -- "$build/templates" "$stage/bin/"
  printf 'chroot.sh: typeset tests in %s (%s)\n' "$ROOT" "$(tail -n 1 -- "$READY")"
  # The tests take the version from the build, as ctest gives it to them, and spell it nowhere.
  local version
  version=$("$build/quarn-pdf" --version | awk '{ print $NF }')
  local status=0 test=/quarn/src/tests/typeset/typeset_test.py
  in_chroot "$ROOT" QUARN_REQUIRE_TYPESET=1 QUARN_VERSION="$version" python3 "$test" documents /quarn/bin/quarn /quarn/src \
    /quarn/work || status=1
  in_chroot "$ROOT" QUARN_REQUIRE_TYPESET=1 QUARN_VERSION="$version" python3 "$test" script /quarn/bin/quarn /quarn/src \
    /quarn/work /quarn/bin/quarn-pdf || status=1
  in_chroot "$ROOT" QUARN_REQUIRE_TYPESET=1 QUARN_VERSION="$version" python3 /quarn/src/tests/typeset/quarn_pdf_test.py \
    /quarn/bin/quarn /quarn/bin/quarn-pdf /quarn/src /quarn/work/quarn-pdf-cases || status=1
  # Which codes outside JIS X 0208 print as meant: this TeX Live against the programs' one table.
  in_chroot "$ROOT" QUARN_REQUIRE_TYPESET=1 python3 /quarn/src/scripts/measure_extension_print.py \
    --quarn /quarn/bin/quarn --check /quarn/src/src/label/prints_table.cpp || status=1
  if [ -x "$stage/bin/quarn-sheet" ]; then
    in_chroot "$ROOT" QUARN_REQUIRE_TYPESET=1 QUARN_VERSION="$version" python3 /quarn/src/tests/typeset/sheet_test.py \
      /quarn/bin/quarn-sheet /quarn/bin/quarn /quarn/src /quarn/work/sheet || status=1
    # Plain text as typed, through every program that prints or shows it.
    in_chroot "$ROOT" QUARN_REQUIRE_TYPESET=1 QUARN_VERSION="$version" python3 /quarn/src/tests/convert/typeset_plain_text.py \
      /quarn/bin/quarn-convert /quarn/bin/quarn-pdf /quarn/bin/quarn-sheet /quarn/bin/quarn-catalog \
      /quarn/work/plain_text || status=1
  fi
  return "$status"
}

# The package as a Debian 13 user gets it: apt-get installs it, quarn-pdf and quarn-sheet make
# PDFs of an example it brings, apt-get purge removes it, and /usr and /etc are as they were.
# All of it happens in an overlay on the chroot, so that the chroot the typeset tests share is
# never written; the overlay goes when the test ends.
test_deb() {
  local deb=$1
  [ -f "$READY" ] || die "no chroot at $ROOT: run 'chroot.sh make' first."
  [ "$(id -u)" = 0 ] || die "installing a package in the chroot needs root."
  local scratch merged name status=0
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarn-deb.XXXXXX")
  merged=$scratch/root
  mkdir -- "$scratch/upper" "$scratch/work" "$merged"
  mount -t overlay overlay -o "lowerdir=$ROOT,upperdir=$scratch/upper,workdir=$scratch/work" \
    "$merged"
  mounted+=("$merged")
  mount_proc "$merged"
  name=$(basename -- "$deb")
  cp -- "$deb" "$merged/tmp/$name"

  # What a package may change for good: everything of /usr and /etc by name, kind, mode, owner
  # and size (and the target of a link), and /etc by content too. A folder's size is left out:
  # the overlay gives a folder that it copies up a size of its own.
  listing() {
    (cd "$merged" && find usr etc -printf '%p %y %m %u:%g %s %l\n' |
      awk '$2 == "d" { $5 = "-" } { print }' | LC_ALL=C sort &&
      find etc -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
  }
  listing >"$scratch/before"

  check() {
    local what=$1
    shift
    if "$@"; then
      printf 'chroot.sh: ok: %s\n' "$what"
    else
      printf 'chroot.sh: FAILED: %s\n' "$what" >&2
      status=1
    fi
  }
  # Its dependencies are the chroot's already, so apt fetches nothing.
  check "apt-get install ./$name" \
    in_chroot "$merged" sh -c 'cd /tmp && apt-get install -y -o Dpkg::Use-Pty=0 "./$1"' sh "$name"
  local files
  files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p')
  check "every file of the package installed" \
    in_chroot "$merged" sh -c 'for f; do [ -f "$f" ] || { echo "missing: $f"; exit 1; }; done' sh $files
  # A user's first label and a sheet from a bundled template, from the installed example.
  check "quarn-pdf TAPE.DAT writes a PDF that shows the title" \
    in_chroot "$merged" sh -c 'mkdir /tmp/label && cd /tmp/label &&
      cp /usr/share/doc/quarn/examples/TAPE.DAT . && quarn-pdf TAPE.DAT &&
      pdftotext TAPE.pdf - | grep -qx "Road Songs"'
  check "quarn-sheet finds its installed template" \
    in_chroot "$merged" sh -c 'cd /tmp/label &&
      quarn-sheet --template a4-6up -o sheet.pdf TAPE.DAT &&
      pdftotext sheet.pdf - | grep -qx "Road Songs"'
  check "quarn-import reads audio files" \
    in_chroot "$merged" sh -c '! quarn-import --help | grep -q "reads no audio files"'
  check "apt-get purge quarn" in_chroot "$merged" apt-get purge -y -o Dpkg::Use-Pty=0 quarn
  check "dpkg no longer knows quarn" \
    in_chroot "$merged" sh -c 'state=$(dpkg-query -W -f="\${db:Status-Status}" quarn 2>/dev/null)
      [ -z "$state" ] || [ "$state" = not-installed ]'
  check "none of the package's files left" \
    in_chroot "$merged" sh -c 'for f; do [ ! -e "$f" ] || { echo "left: $f"; exit 1; }; done' sh $files
  listing >"$scratch/after"
  check "/usr and /etc as they were" diff -u "$scratch/before" "$scratch/after"

  unmount_all
  rm -rf --one-file-system -- "$scratch"
  return "$status"
}

[ "$#" -ge 1 ] || usage
case $1 in
make)
  [ "$#" -eq 1 ] || usage
  make_chroot
  ;;
run)
  [ "$#" -eq 2 ] || usage
  [ -d "$2" ] || die "no build directory $2"
  run_tests "$(cd -- "$2" && pwd)"
  ;;
deb)
  [ "$#" -eq 2 ] || usage
  [ -f "$2" ] || die "no package $2"
  test_deb "$2"
  ;;
*) usage ;;
esac
