#!/bin/sh
# Brings a Wine test environment up or down for one CTest configuration.
#
#   wine_fixture.sh start <state-dir> <screen-depth> <desktop_hold.exe>
#   wine_fixture.sh stop  <state-dir>
#
# WINEPREFIX and DISPLAY come from the environment (CTest's ENVIRONMENT
# property, the same values the tests get). "start" runs Xvfb on DISPLAY at
# the given depth, creates a fresh 32-bit prefix, starts a persistent
# wineserver and a process that keeps the desktop up. "stop" ends the server
# and Xvfb and removes the prefix.
#
# Every Wine command writes to <state-dir>/wine.log, never to this script's
# output: Wine's background services keep the output handles of the process
# that started them, and CTest waits for its pipe to close.
set -u

action=${1:?start or stop}
state=${2:?state directory}
: "${WINEPREFIX:?WINEPREFIX must be set}"
: "${DISPLAY:?DISPLAY must be set}"
export WINEARCH=win32 WINEDEBUG=-all

mkdir -p "$state"
log=$state/wine.log
xvfb_pid_file=$state/xvfb.pid
display_number=${DISPLAY#:}
display_number=${display_number%%.*}
socket=/tmp/.X11-unix/X$display_number

fail() {
    echo "wine_fixture: $*" >&2
    exit 1
}

# Ends the Xvfb this state directory started, if it still runs.
stop_xvfb() {
    [ -f "$xvfb_pid_file" ] || return 0
    pid=$(cat "$xvfb_pid_file")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    fi
    rm -f "$xvfb_pid_file"
}

stop_wine() {
    [ -d "$WINEPREFIX" ] || return 0
    wineserver -k >>"$log" 2>&1 </dev/null
    wineserver -w >>"$log" 2>&1 </dev/null
}

# Whether a wineserver for this prefix runs: it works in a directory named
# server-<device>-<inode> after the prefix.
server_running() {
    set -- $(stat -c '%d %i' "$WINEPREFIX")
    suffix=$(printf 'server-%x-%x' "$1" "$2")
    for pid in $(pgrep -x wineserver32; pgrep -x wineserver64); do
        case $(readlink "/proc/$pid/cwd" 2>/dev/null) in
        */"$suffix") return 0 ;;
        esac
    done
    return 1
}

not_running() {
    ! kill -0 "$1" 2>/dev/null
}

wait_for() {  # wait_for <tenths of a second> <test...>
    limit=$1
    shift
    i=0
    while ! "$@"; do
        [ $i -lt "$limit" ] || return 1
        sleep 0.1
        i=$((i + 1))
    done
}

case $action in
start)
    depth=${3:?screen depth}
    holder=${4:?desktop_hold.exe}
    : >"$log"

    # Leftovers of an interrupted run of this configuration.
    stop_wine
    stop_xvfb

    if [ -e "$socket" ] || [ -e "/tmp/.X$display_number-lock" ]; then
        # A lock whose owner is gone is harmless: Xvfb removes it itself.
        owner=$(tr -d ' ' <"/tmp/.X$display_number-lock" 2>/dev/null)
        if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then
            fail "display $DISPLAY is taken by process $owner; re-run cmake to pick a free one"
        fi
    fi

    Xvfb "$DISPLAY" -screen 0 "1024x768x$depth" -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$xvfb_pid_file"
    wait_for 100 test -S "$socket" || fail "Xvfb did not come up on $DISPLAY (see $state/xvfb.log)"
    kill -0 "$(cat "$xvfb_pid_file")" 2>/dev/null || fail "Xvfb ended at once (see $state/xvfb.log)"

    # A fresh prefix each run: nothing a crashed test left behind survives.
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >>"$log" 2>&1 </dev/null || fail "wineboot -i failed (see $log)"
    # Let the booting server finish saving the registry and end by itself,
    # then start the one that lives for the whole run.
    wineserver -w >>"$log" 2>&1 </dev/null
    # wineserver puts itself in the background once it is ready; should it
    # stay in the foreground instead, it runs on as this job.
    wineserver -p >>"$log" 2>&1 </dev/null &
    starter=$!
    wait_for 100 not_running "$starter"
    wait_for 100 server_running || fail "wineserver -p did not start (see $log)"

    # No window manager runs on Xvfb; with Wine's default (managed windows)
    # every closed message box waits two seconds for one to answer.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1 </dev/null ||
        fail "could not set the X11 driver's Managed option (see $log)"

    ready=$state/desktop.ready
    rm -f "$ready"
    ready_win="Z:$(printf '%s' "$ready" | sed 's|/|\\|g')"
    wine "$holder" "$ready_win" >>"$log" 2>&1 </dev/null &
    wait_for 600 test -f "$ready" || fail "the desktop did not come up (see $log)"

    echo "wine_fixture: prefix $WINEPREFIX ready on $DISPLAY at $depth bits per pixel," \
        "LC_ALL=${LC_ALL:-<unset>}"
    ;;
stop)
    stop_wine
    stop_xvfb
    rm -rf "$WINEPREFIX"
    echo "wine_fixture: $DISPLAY and $WINEPREFIX shut down"
    ;;
*)
    fail "unknown action $action"
    ;;
esac
