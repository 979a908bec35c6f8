#!/usr/bin/env bash
# Runs a fuzz target from its seeds with the grammar's dictionary, for SECONDS (60 unless given).
# The target's name picks its seeds: quarn_fuzz starts from fuzz/corpus, quarn_check_fuzz from
# fuzz/check_corpus and fuzz/corpus, quarn_convert_fuzz from fuzz/convert_corpus (with its own
# dictionary of UTF-8 and CP932 sequences), quarn_tex_output_fuzz from fuzz/tex_output_corpus
# (with the TeX tools' words), quarn_sheet_template_fuzz from fuzz/template_corpus (with the
# templates' words), quarn_catalog_fuzz from fuzz/catalog_corpus and fuzz/corpus (with LaTeX
# and HTML words), quarn_dvi_fuzz from fuzz/dvi_corpus (with DVI opcodes and the specials'
# words), quarn_import_fuzz from fuzz/import_corpus (with the sources' words),
# quarn_studio_model_fuzz from fuzz/studio_model_corpus (texts and edits),
# quarn_preview_lines_fuzz from fuzz/corpus (with quarn's words), quarn_studio_request_fuzz from
# fuzz/studio_request_corpus (with HTTP's and the studio's API's words); all from the
# golden data files and the bundled examples too.
# Further arguments go to libFuzzer, e.g. -jobs=8 -workers=8. The corpus grows in a scratch
# directory, or in $QUARN_FUZZ_CORPUS when that is set (one for each target), which then keeps it
# between runs. A crash, a sanitizer report, a broken check or a hang of 10 s leaves its input as
# crash-*, leak-* or timeout-* in the current directory and makes the script fail.
# With QUARN_FUZZ_EMPTY=1 the target starts from an empty corpus instead, the dictionary alone to
# guide it: what it finds then owes nothing to the shapes of the seeds.
# Usage: fuzz/run_fuzz.sh FUZZ_BINARY [SECONDS [LIBFUZZER_OPTIONS...]]
set -euo pipefail
fuzzer=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
dict=$root/fuzz/quarn.dict
case $(basename "$fuzzer") in
  quarn_fuzz) seeds=("$root"/fuzz/corpus) ;;
  quarn_check_fuzz) seeds=("$root"/fuzz/check_corpus "$root"/fuzz/corpus) ;;
  quarn_convert_fuzz) seeds=("$root"/fuzz/convert_corpus); dict=$root/fuzz/convert.dict ;;
  quarn_tex_output_fuzz) seeds=("$root"/fuzz/tex_output_corpus); dict=$root/fuzz/tex_output.dict ;;
  quarn_sheet_template_fuzz) seeds=("$root"/fuzz/template_corpus); dict=$root/fuzz/template.dict ;;
  quarn_catalog_fuzz) seeds=("$root"/fuzz/catalog_corpus "$root"/fuzz/corpus); dict=$root/fuzz/catalog.dict ;;
  quarn_import_fuzz) seeds=("$root"/fuzz/import_corpus); dict=$root/fuzz/import.dict ;;
  quarn_dvi_fuzz) seeds=("$root"/fuzz/dvi_corpus); dict=$root/fuzz/dvi.dict ;;
  quarn_studio_model_fuzz) seeds=("$root"/fuzz/studio_model_corpus) ;;
  quarn_preview_lines_fuzz) seeds=("$root"/fuzz/corpus) ;;
  quarn_studio_request_fuzz) seeds=("$root"/fuzz/studio_request_corpus); dict=$root/fuzz/studio_request.dict ;;
  *) echo "run_fuzz.sh: no seeds known for the target $fuzzer" >&2; exit 2 ;;
esac
if [ -n "${QUARN_FUZZ_CORPUS:-}" ]; then
  corpus=$QUARN_FUZZ_CORPUS
  mkdir -p "$corpus"
else
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
if [ "${QUARN_FUZZ_EMPTY:-}" != 1 ]; then
  for dir in "${seeds[@]}"; do cp "$dir"/* "$corpus"/; done
  cp "$root"/tests/golden/*.dat "$root"/examples/*.DAT "$corpus"/
fi
"$fuzzer" -dict="$dict" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "$@" "$corpus"
