# shellcheck shell=bash disable=SC2034,SC2154  # sourced, with $dir set: its variables are for the sourcing script
# The environment of every Wine run of the tests, sourced with $dir set: its own prefix, no
# debugging output, and a Japanese locale (made in $dir where the system has none), which
# Wine is given as env LC_ALL="$wine_locale".
export WINEPREFIX=$dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  export LOCPATH=$dir/locale
fi
# Given to Wine alone (env), so that the shell around it keeps its own locale.
wine_locale=ja_JP.UTF-8
