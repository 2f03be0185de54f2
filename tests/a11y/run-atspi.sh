#!/bin/sh
# Runs atspi_walk.py on PROGRAM under a private X server and session bus, with the AT-SPI
# registry a desktop would start. Exit 77 (skipped) only when a tool is missing.
set -u
program="$1"
here=$(dirname "$0")
python=/usr/bin/python3
for tool in Xvfb dbus-run-session xdotool setxkbmap; do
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
# Up to a minute: a loaded machine starts a server slowly, and one that died stops the wait.
for _ in $(seq 1200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"
    kill "$xvfb" 2>/dev/null; rm -rf "$work"
    exit 1
fi
display=":$(cat "$work/display")"
# Russian beside English in the server's own keymap: xdotool then types a Cyrillic letter by
# switching the group around its key, which the program reads in order with the key. Without
# it xdotool rebinds a spare key for each letter, and a program that reads its keymap after the
# next rebinding (as one that is slow under load does) reads another letter or none.
if ! DISPLAY="$display" setxkbmap -layout us,ru; then
    echo "setxkbmap could not give the X server a Russian layout"
    kill "$xvfb" 2>/dev/null; rm -rf "$work"
    exit 1
fi
DISPLAY="$display" dbus-run-session -- "$python" "$here/atspi_walk.py" "$program"
result=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$work"
exit $result
