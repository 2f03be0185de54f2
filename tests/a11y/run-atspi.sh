#!/bin/sh
# Runs atspi_walk.py on PROGRAM under a private X server and session bus, with the AT-SPI
# registry a desktop would start. Exit 77 (skipped) only when a tool is missing.
set -u
program="$1"
here=$(dirname "$0")
python=/usr/bin/python3
for tool in Xvfb dbus-run-session xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "skipped: at-spi2-core or python3-pyatspi is not installed"
    exit 77
fi

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"
    kill "$xvfb" 2>/dev/null; rm -rf "$work"
    exit 1
fi
DISPLAY=":$(cat "$work/display")" dbus-run-session -- "$python" "$here/atspi_walk.py" "$program"
result=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$work"
exit $result
