#!/usr/bin/env bash
# Prepares Wine for the Windows programs' tests, in DIR under the build tree: a Japanese locale,
# so that the active code page is 932 as on Japanese Windows, and a Wine prefix, made once (its
# first start takes a few seconds). "start" also keeps the Wine server up between the many
# short runs of a test; "stop" ends that server.
# Usage: setup.sh start|stop WINE DIR
set -eu
action=$1 wine=$2 dir=$3
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/env.sh"
case $action in
  start)
    if [ -n "${LOCPATH:-}" ] && [ ! -e "$LOCPATH/ja_JP.UTF-8" ]; then
      mkdir -p "$LOCPATH"
      localedef -i ja_JP -c -f UTF-8 "$LOCPATH/ja_JP.UTF-8" ||
        { echo "wine: cannot make the ja_JP.UTF-8 locale (Debian: apt-get install locales)"; exit 1; }
    fi
    # Up while the tests run, and gone half a minute after the last one (one already up stays).
    # Wine's own services, started with the first program, live as long: none of them may hold
    # CTest's output open.
    mkdir -p "$WINEPREFIX"
    "$(dirname "$wine")/wineserver" -p30 < /dev/null > /dev/null 2>&1 || true
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
      env LC_ALL="$wine_locale" "$wine" wineboot -i < /dev/null > "$dir/wineboot.log" 2>&1 ||
        { cat "$dir/wineboot.log"; exit 1; }
    fi
    code_page=$(env LC_ALL="$wine_locale" "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2> /dev/null |
      sed -n 's/.*REG_SZ *\([0-9]*\).*/\1/p')
    echo "wine: prefix $WINEPREFIX, active code page $code_page"
    [ "$code_page" = 932 ] || { echo "wine: the active code page is not 932"; exit 1; }
    ;;
  stop)
    "$(dirname "$wine")/wineserver" -k || true
    ;;
esac
