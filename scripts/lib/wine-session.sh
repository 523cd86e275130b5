#!/bin/sh
# One Xvfb screen and one fresh Wine prefix bound to it (32-bit unless
# WINEARCH=win64 asks for a 64-bit one), with a
# persistent wineserver, unmanaged windows and a process that keeps the
# desktop up: the session every Windows program here runs in (the end-to-end
# fixture, the demo, the bench, scripts/render-boxes).
#
# Sourced:   . scripts/lib/wine-session.sh
#            wine_session_start STATE DEPTH [DESKTOP_HOLD_EXE]
#            wine_session_stop STATE
# Run:       wine-session.sh start STATE DEPTH [DESKTOP_HOLD_EXE]
#            wine-session.sh stop STATE            (also removes the prefix)
#
# STATE is a directory of the session's own: its log (STATE/wine.log), the
# Xvfb's pid and, unless WINEPREFIX is set, the prefix (STATE/prefix). When
# DISPLAY is not set, a free display is picked (the fixture gets both from
# CTest; the scripts unset them first). Both are exported, with WINEARCH
# (win32 when unset) and WINEDEBUG=-all, for the Wine commands that follow.
#
# Every Wine command here writes to STATE/wine.log, never to a pipe: Wine's
# background services keep the output handles of the process that started
# them, and whoever reads that pipe (CTest, a $(...) in a script) would wait
# for them.

wine_session_fail() {
    echo "wine-session: $*" >&2
    return 1
}

# wine_session_wait TENTHS TEST...: polls TEST every tenth of a second.
wine_session_wait() {
    _limit=$1
    shift
    _tries=0
    while ! "$@"; do
        [ "$_tries" -lt "$_limit" ] || return 1
        sleep 0.1
        _tries=$((_tries + 1))
    done
}

wine_session_free_display() {
    _number=90
    while [ -e "/tmp/.X11-unix/X$_number" ] || [ -e "/tmp/.X$_number-lock" ]; do
        _number=$((_number + 1))
    done
    echo ":$_number"
}

# Whether a wineserver for WINEPREFIX runs: it works in a directory named
# server-<device>-<inode> after the prefix.
wine_session_server_running() {
    [ -d "$WINEPREFIX" ] || return 1
    set -- $(stat -c '%d %i' "$WINEPREFIX")
    _suffix=$(printf 'server-%x-%x' "$1" "$2")
    for _pid in $(pgrep -x wineserver32; pgrep -x wineserver64; pgrep -x wineserver); do
        case $(readlink "/proc/$_pid/cwd" 2>/dev/null) in
        */"$_suffix") return 0 ;;
        esac
    done
    return 1
}

wine_session_not_running() {
    ! kill -0 "$1" 2>/dev/null
}

# Ends the Xvfb this state directory started, if it still runs.
wine_session_stop_xvfb() {
    _pid_file=$1/xvfb.pid
    [ -f "$_pid_file" ] || return 0
    _pid=$(cat "$_pid_file")
    if kill -0 "$_pid" 2>/dev/null; then
        kill "$_pid"
        wine_session_wait 50 wine_session_not_running "$_pid" || kill -9 "$_pid" 2>/dev/null || true
    fi
    rm -f "$_pid_file"
}

wine_session_stop_wine() {
    [ -d "$WINEPREFIX" ] || return 0
    wineserver -k >>"$1/wine.log" 2>&1 </dev/null || true
    wineserver -w >>"$1/wine.log" 2>&1 </dev/null || true
}

wine_session_start() {
    _state=${1:?state directory}
    _depth=${2:?screen depth}
    _holder=${3:-}
    mkdir -p "$_state"
    _state=$(cd "$_state" && pwd)
    _log=$_state/wine.log
    : >"$_log"
    # WINEARCH=win64 makes a 64-bit prefix, where the 32-bit programs run
    # under WoW64 as on nearly every Windows today; 32-bit by default.
    export WINEARCH="${WINEARCH:-win32}" WINEDEBUG=-all
    export WINEPREFIX="${WINEPREFIX:-$_state/prefix}"
    export DISPLAY="${DISPLAY:-$(wine_session_free_display)}"

    # Leftovers of an interrupted session of this state directory.
    wine_session_stop_wine "$_state"
    wine_session_stop_xvfb "$_state"

    _number=${DISPLAY#:}
    _number=${_number%%.*}
    _socket=/tmp/.X11-unix/X$_number
    if [ -e "$_socket" ] || [ -e "/tmp/.X$_number-lock" ]; then
        # A lock whose owner is gone is harmless: Xvfb removes it itself.
        _owner=$(tr -d ' ' <"/tmp/.X$_number-lock" 2>/dev/null)
        if [ -n "$_owner" ] && kill -0 "$_owner" 2>/dev/null; then
            wine_session_fail "display $DISPLAY is taken by process $_owner" || return 1
        fi
    fi
    Xvfb "$DISPLAY" -screen 0 "1024x768x$_depth" -nolisten tcp >"$_state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$_state/xvfb.pid"
    wine_session_wait 100 test -S "$_socket" ||
        wine_session_fail "Xvfb did not come up on $DISPLAY (see $_state/xvfb.log)" || return 1
    kill -0 "$(cat "$_state/xvfb.pid")" 2>/dev/null ||
        wine_session_fail "Xvfb ended at once (see $_state/xvfb.log)" || return 1

    # A fresh prefix each session: nothing an earlier run left behind
    # survives. The first process of the server binds the prefix's desktop to
    # DISPLAY, so every Wine command of the prefix runs with this DISPLAY.
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >>"$_log" 2>&1 </dev/null ||
        wine_session_fail "wineboot -i failed (see $_log)" || return 1
    # A persistent server only takes over once the booting one has ended;
    # wineserver -p puts itself in the background once it is ready.
    wineserver -w >>"$_log" 2>&1 </dev/null
    wineserver -p >>"$_log" 2>&1 </dev/null &
    _starter=$!
    wine_session_wait 100 wine_session_not_running "$_starter"
    wine_session_wait 100 wine_session_server_running ||
        wine_session_fail "wineserver -p did not start (see $_log)" || return 1

    # No window manager runs on Xvfb; with Wine's default (managed windows)
    # every closed message box waits two seconds for one to answer.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$_log" 2>&1 </dev/null ||
        wine_session_fail "could not set the X11 driver's Managed option (see $_log)" || return 1

    # Wine ends the desktop about a second after the last program that uses
    # it and starts it again for the next one, which then inherits that
    # program's output handles; the holder keeps it up for the whole session.
    if [ -n "$_holder" ]; then
        _ready=$_state/desktop.ready
        rm -f "$_ready"
        wine "$_holder" "Z:$(printf '%s' "$_ready" | sed 's|/|\\|g')" >>"$_log" 2>&1 </dev/null &
        wine_session_wait 600 test -f "$_ready" ||
            wine_session_fail "the desktop did not come up (see $_log)" || return 1
    fi
}

wine_session_stop() {
    _state=${1:?state directory}
    _state=$(cd "$_state" 2>/dev/null && pwd) || return 0
    export WINEPREFIX="${WINEPREFIX:-$_state/prefix}"
    wine_session_stop_wine "$_state"
    wine_session_stop_xvfb "$_state"
}

# Run as a program: the end-to-end fixture's start and stop.
case ${0##*/} in
wine-session.sh)
    set -u
    action=${1:?start or stop}
    shift
    case $action in
    start)
        wine_session_start "$@" || exit 1
        echo "wine-session: prefix $WINEPREFIX ready on $DISPLAY at $2 bits per pixel," \
            "LC_ALL=${LC_ALL:-<unset>}"
        ;;
    stop)
        wine_session_stop "$@"
        rm -rf "$WINEPREFIX"
        echo "wine-session: $DISPLAY and $WINEPREFIX shut down"
        ;;
    *)
        wine_session_fail "unknown action $action"
        exit 1
        ;;
    esac
    ;;
esac
