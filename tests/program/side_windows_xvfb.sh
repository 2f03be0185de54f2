#!/usr/bin/env bash
# side_windows_xvfb.sh PROGRAM WORK_DIR
#
# Starts the program on a virtual X screen, without a window manager and then under one, opens
# the search and check windows and reads their geometry back from the X server: each must stand
# beside the main window (right of it, left when the screen has no room there), frames apart,
# on the screen; opening a search result must make the main window the active one.
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo or xprop is missing, or the window
# manager for the second half.
#
# Every step waits for what it needs to see, up to a deadline long enough for a loaded machine
# (PATIENCE seconds), and goes on as soon as it sees it.
set -uo pipefail

program=$1
work=$2

for tool in Xvfb xdotool xwininfo xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (tools/install-deps.sh installs it)"
        exit 77
    fi
done

PATIENCE=60

rm -rf "$work"
mkdir -p "$work"
# The server picks a display it could take whole (-displayfd): a number chosen beforehand, as
# xvfb-run -a does, can still be held by a server of a parallel run that is shutting down.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
end=$((SECONDS + PATIENCE))
while [ ! -s "$work/display" ] && [ $SECONDS -lt $end ] && kill -0 "$xvfb" 2>/dev/null; do
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$(cat "$work/display")"
unset XAUTHORITY

screen_w=1280
screen_h=1024
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs "$@" every 0.1 s until it succeeds (0) or PATIENCE seconds have passed (1).
poll() {
    local end=$((SECONDS + PATIENCE))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

shown_window() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .
}

# The window whose name matches $1, once it is shown; empty when it never is.
wait_window() {
    poll shown_window "$1" >/dev/null && shown_window "$1"
}

not_shown() {
    ! shown_window "$1" >/dev/null
}

wait_gone() {
    poll not_shown "$1"
}

# Window $1 has been framed by the window manager ($2 = yes), or only mapped ($2 = no): only
# then does a move of it stay where it was put.
is_framed() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
    [ "$2" = no ] || xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '
}

# Moves the frame of window $1 to $2,$3 and waits until the server has it there.
move_to() {
    xdotool windowmove --sync "$1" "$2" "$3" >/dev/null 2>&1
    poll frame_at "$1" "$2" "$3" || fail "the main window did not move to $2,$3"
}

frame_at() {
    local x y
    read -r x y _ <<<"$(frame_of "$1")"
    [ "$x" = "$2" ] && [ "$y" = "$3" ]
}

# "x y w h" of window $1's frame: its own area read from the server, widened by the frame
# that a window manager says it drew (_NET_FRAME_EXTENTS: left, right, top, bottom).
frame_of() {
    local info x y w h l=0 r=0 t=0 b=0 extents
    info=$(xwininfo -id "$1")
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    if [ -n "$extents" ]; then
        IFS=, read -r l r t b <<<"$extents"
    fi
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# What is wrong with side window $2 ("x y w h") beside main window $1, which should have it on
# the side $3; nothing when it stands right.
misplaced() {
    local what=$4
    read -r mx my mw mh <<<"$1"
    read -r sx sy sw sh <<<"$2"
    if [ $((sx + sw)) -gt "$mx" ] && [ "$sx" -lt $((mx + mw)) ] &&
        [ $((sy + sh)) -gt "$my" ] && [ "$sy" -lt $((my + mh)) ]; then
        fail "$what: the side window covers the main window"
    fi
    if [ "$sx" -lt 0 ] || [ "$sy" -lt 0 ] || [ $((sx + sw)) -gt $screen_w ] ||
        [ $((sy + sh)) -gt $screen_h ]; then
        fail "$what: the side window runs off the ${screen_w}x${screen_h} screen"
    fi
    case $3 in
    right) [ "$sx" -ge $((mx + mw)) ] || fail "$what: not to the right of the main window" ;;
    left) [ $((sx + sw)) -le "$mx" ] || fail "$what: not to the left of the main window" ;;
    esac
    [ "$sy" -eq "$my" ] || fail "$what: its top is at $sy, the main window's at $my"
    echo "$what: main $mw x $mh at $mx,$my; side $sw x $sh at $sx,$sy"
}

# Checks side window $2 beside main window $1 on the side $3; a window manager may still be
# framing the windows, so a wrong answer is asked again until the deadline before it counts.
check_beside() {
    local report end=$((SECONDS + PATIENCE))
    while :; do
        report=$(fail() { echo "FAIL: $*"; }; misplaced "$(frame_of "$1")" "$(frame_of "$2")" "$3" "$4")
        grep -q '^FAIL' <<<"$report" || break
        [ $SECONDS -lt $end ] || break
        sleep 0.2
    done
    grep -v '^FAIL' <<<"$report"
    while read -r line; do
        fail "${line#FAIL: }"
    done < <(grep '^FAIL' <<<"$report")
}

# Window $2 or one of its children is the focused one ($1 = no) or the active one ($1 = yes).
is_active_now() {
    local active
    if [ "$1" = yes ]; then
        active=$(xdotool getactivewindow 2>/dev/null)
    else
        active=$(xdotool getwindowfocus 2>/dev/null)
    fi
    [ "$active" = "$2" ] && return 0
    # Qt may focus a child of the top-level window.
    [ -n "$active" ] &&
        xwininfo -children -id "$2" 2>/dev/null | grep -q "^ *$(printf '0x%x' "$active") "
}

# Waits for window $2 to be the focused or active one, as is_active_now.
becomes_active() {
    poll is_active_now "$1" "$2"
}

# Which windows have the keyboard, for a failure's message.
keyboard_report() {
    echo "focus: $(xdotool getwindowfocus getwindowname 2>&1);" \
        "active: $(xdotool getactivewindow getwindowname 2>&1)"
}

wm_ready() {
    kill -0 "$1" 2>/dev/null &&
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'
}

run_once() {
    local wm=$1 label main find check wm_pid=""
    label=$([ "$wm" = yes ] && echo "with a window manager" || echo "without a window manager")
    if [ "$wm" = yes ]; then
        # Its log and session files go to the scratch folder, not the user's home.
        env XDG_CACHE_HOME="$work/wm-cache" XDG_CONFIG_HOME="$work/wm-config" \
            openbox --sm-disable >/dev/null 2>&1 &
        wm_pid=$!
        # Ready once it has named itself on the root window and said what it supports.
        if ! poll wm_ready "$wm_pid"; then
            fail "$label: openbox did not start"
            kill "$wm_pid" 2>/dev/null
            wait "$wm_pid" 2>/dev/null
            return
        fi
    fi
    local home="$work/$wm"
    mkdir -p "$home/config" "$home/data"
    printf 'house= \r\nhouseDesc=a building;\r\nhut= \r\nhutSin=house;\r\n' >"$home/test.dic"
    env XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=xcb \
        "$program" "$home/test.dic" >"$home/log" 2>&1 &
    local pid=$!

    main=$(wait_window '^Lexomir')
    if [ -z "$main" ]; then
        fail "$label: the main window did not show"
        cat "$home/log"
    else
        poll is_framed "$main" "$wm" || fail "$label: the main window was never framed"
        # Right of the main window, where the report's screen had room.
        move_to "$main" 292 180
        xdotool windowfocus --sync "$main" 2>/dev/null
        xdotool key ctrl+f
        find=$(wait_window '^Найти в тексте$')
        if [ -z "$find" ]; then
            fail "$label: ctrl+f showed no search window"
        else
            check_beside "$main" "$find" right "$label, search"
            # A result opened goes to the main window, which comes forward.
            becomes_active "$wm" "$find" ||
                fail "$label: the search window did not take the keyboard ($(keyboard_report))"
            xdotool type --delay 30 house
            # The results come from a search thread while one types, the first the current one;
            # an Enter that comes before them opens nothing, as a user's would. Nothing outside
            # the program shows when they came, so Enter is pressed again while the search
            # window keeps the keyboard, a few seconds apart, until the deadline.
            local end=$((SECONDS + PATIENCE)) opened=no
            while :; do
                xdotool key Return
                if PATIENCE=3 becomes_active "$wm" "$main"; then
                    opened=yes
                    break
                fi
                { [ $SECONDS -lt $end ] && is_active_now "$wm" "$find"; } || break
            done
            [ $opened = yes ] ||
                fail "$label: Enter on a result left the main window inactive ($(keyboard_report))"
            xdotool windowfocus --sync "$find" 2>/dev/null
            xdotool key Escape
            wait_gone '^Найти в тексте$'
        fi

        xdotool windowfocus --sync "$main" 2>/dev/null
        xdotool key F7
        check=$(wait_window '^Проверка словаря$')
        if [ -z "$check" ]; then
            fail "$label: F7 showed no check window"
        else
            check_beside "$main" "$check" right "$label, check"
            xdotool windowfocus --sync "$check" 2>/dev/null
            xdotool key Escape
            wait_gone '^Проверка словаря$'
        fi

        # Left of it when the main window stands at the right edge.
        move_to "$main" 760 100
        xdotool windowfocus --sync "$main" 2>/dev/null
        xdotool key ctrl+f
        find=$(wait_window '^Найти в тексте$')
        if [ -z "$find" ]; then
            fail "$label: the second ctrl+f showed no search window"
        else
            check_beside "$main" "$find" left "$label, search on the left"
        fi
        if [ -n "${SIDE_WINDOWS_SHOT:-}" ]; then
            import -window root "${SIDE_WINDOWS_SHOT}-$wm.png" 2>/dev/null
        fi
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null
        wait "$wm_pid" 2>/dev/null
    fi
}

run_once no
if command -v openbox >/dev/null 2>&1; then
    run_once yes
else
    echo "skipped: openbox is not installed, so the run under a window manager"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "the side windows stand beside the main window"
