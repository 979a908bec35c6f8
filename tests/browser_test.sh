#!/usr/bin/env bash
# Runs a page's test in headless Chromium (the catalogue's, quarn-studio's) with a Python that has
# Selenium, where Chromium and its driver are installed; reports the test skipped (77) where they
# are not, unless QUARN_REQUIRE_BROWSER is set, as CI sets it.
# Usage: browser_test.sh TEST.py PROGRAM SOURCE_DIR WORK_DIR
set -u
test=$1
shift
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" > /dev/null && "$candidate" -c 'import selenium' 2> /dev/null; then
    python=$candidate
    break
  fi
done
missing=
[ -n "$python" ] || missing="python3-selenium"
command -v chromium > /dev/null || missing="$missing chromium"
command -v chromedriver > /dev/null || missing="$missing chromium-driver"
if [ -n "$missing" ]; then
  echo "browser test skipped: missing ${missing# } (Debian packages)"
  [ -z "${QUARN_REQUIRE_BROWSER:-}" ] || exit 1
  exit 77
fi
exec "$python" "$test" "$@"
