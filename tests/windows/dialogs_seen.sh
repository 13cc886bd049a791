#!/usr/bin/env bash
# The library's real dialogs, seen and answered: starts a virtual X display,
# runs ekzip_dialogs_host under Wine on it, and for each dialog waits for its
# window, takes a screenshot and answers by keyboard, then checks what the
# host got back.
#
#   dialogs_seen.sh WINE_RUN WINESERVER HOST_EXE WORK_DIR
#
# Exits 77 (skipped) only when no display can be started. Every wait has a
# time limit, so that a dialog that never shows fails the test, not hangs it.
set -uo pipefail

wine_run=$1 wineserver=$2 host_exe=$3 work=$4
export EKZIP_WINEPREFIX=$work/wineprefix # a prefix of its own, started on this display

skip() {
    echo "skip: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || skip "no virtual display: $tool is missing"
done

# A folder of a new name each time: the open dialog remembers the last
# folder it showed, which must not stand in for the initial folder.
rm -rf "$work"/files-* "$work"/*.png
files=$work/files-$$
mkdir -p "$files"
output=$work/host-output.txt

# Xvfb picks a free display itself and writes its number once it is ready.
display_file=$work/display
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>"$work/xvfb.log" &
xvfb=$!
host=""
cleanup() {
    [ -n "$host" ] && kill "$host" 2>/dev/null
    WINEPREFIX=$EKZIP_WINEPREFIX timeout 20 "$wineserver" -k 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$display_file" ] || skip "no virtual display could be started ($(tail -1 "$work/xvfb.log"))"
export DISPLAY=:$(head -1 "$display_file")
echo "display $DISPLAY"

# The host runs in the background; the first start of the prefix is slow.
host_folder="Z:$(echo "$files" | tr / '\\')"
timeout 240 "$wine_run" "$host_exe" "$host_folder" >"$output" 2>"$work/host-errors.txt" &
host=$!

# lines_after N SECONDS: waits until the host has written N lines.
lines_after() {
    local want=$1 tries=$(($2 * 10))
    while [ "$tries" -gt 0 ]; do
        [ "$(wc -l <"$output")" -ge "$want" ] && return 0
        kill -0 "$host" 2>/dev/null || { [ "$(wc -l <"$output")" -ge "$want" ]; return; }
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# shown TITLE SECONDS: the first visible window named TITLE, polled for up
# to SECONDS while the host runs.
shown() {
    local tries=$(($2 * 5)) window
    while [ "$tries" -gt 0 ] && kill -0 "$host" 2>/dev/null; do
        window=$(timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$window" ] && echo "$window" && return 0
        sleep 0.2
        tries=$((tries - 1))
    done
    return 1
}

# visible WINDOW: whether the window is still on the screen.
visible() {
    timeout 5 xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1"
}

# gone WINDOW: waits up to 10 s until the window has left the screen, so the
# next search does not find a dialog that is closing.
gone() {
    local tries=100
    while [ "$tries" -gt 0 ] && visible "$1"; do
        sleep 0.1
        tries=$((tries - 1))
    done
}

# answer N TITLE SHOT KEYS...: waits for dialog N (a window named TITLE),
# saves a screenshot as SHOT.png and answers with KEYS, one xdotool command
# each ("type" takes every word after it as text), until the host reports
# its Nth line.
answer() {
    local step=$1 title=$2 shot=$3 window attempt keys
    shift 3
    # The first dialog waits for the prefix to be made as well.
    window=$(shown "$title" $((step == 1 ? 90 : 30)))
    [ -n "$window" ] || fail "dialog $step ($title) did not show; host said: $(cat "$work/host-errors.txt")"
    sleep 1 # let it draw itself
    timeout 20 import -window root "$work/$shot.png" || fail "no screenshot of dialog $step"
    for attempt in 1 2 3; do
        timeout 10 xdotool windowfocus --sync "$window" >/dev/null 2>&1
        for keys in "$@"; do
            # shellcheck disable=SC2086 # each is one xdotool command, in words
            timeout 10 xdotool $keys
        done
        if lines_after "$step" 10; then
            gone "$window"
            return 0
        fi
        # A dialog that has closed was answered and the host is only slow;
        # one still open did not get the keys: they are sent again.
        visible "$window" || break
        echo "dialog $step: the keys did not reach it (attempt $attempt), sending them again"
    done
    lines_after "$step" 30 || fail "dialog $step ($title) was answered, but the host did not go on"
    gone "$window"
}

answer 1 EkZip 1-msgbx-yes "key y"
answer 2 EkZip 2-msgbx-no "key n"
# Select what an earlier attempt typed, so the name replaces it.
answer 3 Open 3-opendg-typed "key ctrl+a" "type --delay 50 pick.txt" "key Return"
answer 4 Open 4-opendg-cancel "key Escape"
answer 5 EkZip 5-overwrite-yes "key y"
answer 6 EkZip 6-overwrite-no "key n"
wait "$host"
status=$?
host=""
[ "$status" -eq 0 ] || fail "the host ended with status $status: $(cat "$work/host-errors.txt")"

expected="msgbx 1
msgbx 0
opendg $host_folder\\pick.txt
opendg 
zip 1 overwritten
zip 1 kept"
got=$(tr -d '\r' <"$output") # a Windows program ends its lines with CR LF
if [ "$got" != "$expected" ]; then
    echo "expected:"
    echo "$expected"
    echo "got:"
    echo "$got"
    fail "the host got other answers"
fi
echo "every dialog answered as expected; screenshots in $work"
