# Sourced by the scripts that run Windows programs: one Xvfb screen and one
# 32-bit Wine prefix bound to it, with a wineserver kept alive in between.
#
#   wine_session_start PREFIX DEPTH LOG   boots PREFIX (once) on a new screen
#   wine_session_stop                     ends the server and the screen
#
# Wine's background services inherit the output handles of whoever starts
# them, so every Wine command here writes to LOG, never to a pipe.

wine_session_free_display() {
    local number=90
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    echo "$number"
}

wine_session_start() {
    local prefix=$1 depth=$2 log=$3
    local number
    number=$(wine_session_free_display)
    Xvfb ":$number" -screen 0 "1024x768x$depth" -nolisten tcp >>"$log" 2>&1 &
    WINE_SESSION_XVFB=$!
    export DISPLAY=":$number" WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
    local tries=0
    until [ -e "/tmp/.X11-unix/X$number" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "Xvfb did not start on :$number" >&2
            return 1
        fi
        sleep 0.1
    done
    # The first process of the server binds the prefix's desktop to DISPLAY:
    # every Wine command of the prefix runs with this same DISPLAY.
    mkdir -p "$(dirname "$prefix")"
    wineboot -i </dev/null >>"$log" 2>&1
    # A persistent server only takes over once the booting one has ended;
    # wineserver -p detaches by itself.
    wineserver -w </dev/null >>"$log" 2>&1
    wineserver -p </dev/null >>"$log" 2>&1
}

wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "${WINE_SESSION_XVFB:-}" ]; then
        kill "$WINE_SESSION_XVFB" 2>/dev/null || true
        wait "$WINE_SESSION_XVFB" 2>/dev/null || true
        WINE_SESSION_XVFB=
    fi
}
