#!/bin/bash
# Runs a command against an Xvfb of its own, on a display the server picks itself: below a
# private /tmp the lock files of the machine's other X servers cannot be seen, while their
# sockets (abstract ones, shared by the whole machine) still hold their displays.
#
#   xvfbrun.sh SCREEN COMMAND [ARGS...]     SCREEN as Xvfb's -screen 0 takes it: 1920x1080x24
#
# The command gets DISPLAY and an XAUTHORITY with the server's cookie; the server ends with it.
# A server that died before then, or did not end cleanly, leaves its log, and this says where.
# The exit status is the command's.
set -u
[ $# -ge 2 ] || {
    echo "usage: $0 SCREEN COMMAND [ARGS...]" >&2
    exit 2
}
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfbrun.XXXXXX") || exit 125
server=
finish() {
    local why='' status
    if [ -n "$server" ]; then
        if kill "$server" 2>/dev/null; then
            # A server that will not end goes all the same: 5 s, then KILL.
            for _ in $(seq 50); do
                kill -0 "$server" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$server" 2>/dev/null && why="did not end on TERM in 5 s" &&
                kill -KILL "$server" 2>/dev/null
            wait "$server" 2>/dev/null
            status=$?
            [ -n "$why" ] || [ $status = 0 ] || why="exited with status $status at its end"
        else
            wait "$server" 2>/dev/null
            why="died during the run (status $?)"
        fi
    fi
    # The log tells why; one that never started has been shown already.
    if [ -n "$why" ] && [ -n "${display:-}" ]; then
        rm -f "$dir/server" "$dir/Xauthority" "$dir/display"
        echo "xvfbrun: Xvfb $why; its log is kept: $dir/log" >&2
        tail -n 20 "$dir/log" >&2
    else
        rm -rf "$dir"
    fi
}
trap finish EXIT
command=
trap '[ -n "$command" ] && kill "$command" 2>/dev/null; exit 143' TERM INT HUP

# The server reads every cookie of its file whatever display it is filed under. The cookie
# goes to xauth on its input: on its command line every local user could read it.
: >"$dir/server" && : >"$dir/Xauthority" || exit 125
cookie=$(mcookie) && echo "add :0 . $cookie" | xauth -q -f "$dir/server" source - || exit 125
Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -auth "$dir/server" 5>"$dir/display" \
    >"$dir/log" 2>&1 &
server=$!
# The number comes once the server listens; 30 s for a machine under full load.
for _ in $(seq 300); do
    display=$(head -n 1 "$dir/display" 2>/dev/null)
    [ -n "$display" ] && [ "$(wc -l <"$dir/display")" -ge 1 ] && break
    kill -0 "$server" 2>/dev/null || break
    display=
    sleep 0.1
done
[ -n "$display" ] || {
    echo "xvfbrun: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 125
}
export DISPLAY=:$display XAUTHORITY=$dir/Xauthority
echo "add $DISPLAY . $cookie" | xauth -q source - || exit 125
"$@" &
command=$!
wait "$command"
