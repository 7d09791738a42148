#!/bin/bash
# Runs a command against an Xvfb of its own, on a display the server picks itself: below a
# private /tmp the lock files of the machine's other X servers cannot be seen, while their
# sockets (abstract ones, shared by the whole machine) still hold their displays.
#
#   xvfbrun.sh SCREEN COMMAND [ARGS...]     SCREEN as Xvfb's -screen 0 takes it: 1920x1080x24
#
# The command gets DISPLAY and an XAUTHORITY with the server's cookie; the server ends with it.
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
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap finish EXIT
command=
trap '[ -n "$command" ] && kill "$command" 2>/dev/null; exit 143' TERM INT HUP

# The server reads every cookie of its file whatever display it is filed under.
: >"$dir/server" && : >"$dir/Xauthority" || exit 125
cookie=$(mcookie) && xauth -q -f "$dir/server" add :0 . "$cookie" || exit 125
Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -auth "$dir/server" 5>"$dir/display" \
    >"$dir/log" 2>&1 &
server=$!
# The number comes once the server listens; 30 s for a machine under full load.
for _ in $(seq 300); do
    display=$(head -n 1 "$dir/display")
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
xauth -q add "$DISPLAY" . "$cookie" || exit 125
"$@" &
command=$!
wait "$command"
