#!/bin/bash
# Runs a command with a /tmp of its own: an empty tmpfs in a mount namespace that the command
# and its children share. What they leave there (the office's pipes, which it makes in /tmp
# whatever TMPDIR says; an X server's lock and socket) goes with the namespace, also when the
# command is killed. X clients still reach servers outside through their abstract sockets.
#
#   privatetmp.sh COMMAND [ARGS...]
#
# As root the namespace is a plain mount namespace. Otherwise it lies in a user namespace where
# the machine allows one, and the command runs there under the caller's own user and group ids.
# What the command needs below the machine's /tmp (the command itself, the working folder,
# TMPDIR, XDG_RUNTIME_DIR, XAUTHORITY, paths among its arguments: a checkout in a mktemp -d
# folder) is mounted into the new one. Where no namespace can be had, the command runs with the
# machine's /tmp, and this says so. The exit status is the command's.
set -u

# Said once, not again by the privatetmp.sh calls that the command makes.
say_shared() {
    [ -n "${QB_PRIVATETMP_TOLD:-}" ] && return
    echo "privatetmp: $1; $2 runs with the machine's /tmp, where what a killed test leaves stays" >&2
    export QB_PRIVATETMP_TOLD=1
}

if [ "${1:-}" = --inside ]; then
    ids=$2
    shift 2
    # Only in the namespace that the call below made: anywhere else the mount would cover the
    # machine's own /tmp, for every process on it.
    here=$(readlink /proc/self/ns/mnt)
    parent=$(readlink "/proc/$PPID/ns/mnt" 2>/dev/null)
    if [ -z "${QB_PRIVATETMP_OUTER:-}" ] || [ -z "$here" ] || [ "$here" = "$QB_PRIVATETMP_OUTER" ] ||
        [ "$here" = "$parent" ]; then
        echo "privatetmp: --inside is its own step inside the namespace it makes; run: $0 COMMAND" >&2
        exit 2
    fi
    keep=${QB_PRIVATETMP_KEEP:-}
    unset QB_PRIVATETMP_OUTER QB_PRIVATETMP_KEEP
    # The old /tmp stays reachable through this descriptor, for the entries to keep.
    exec 3</tmp
    failed=
    if ! mount -t tmpfs -o mode=1777 qbtmp /tmp; then
        failed="cannot mount a /tmp of its own"
    elif ! mkdir -m 1777 /tmp/.X11-unix; then
        failed="cannot make the X servers' folder in a /tmp of its own"
    else
        while IFS= read -r entry; do
            [ -n "$entry" ] || continue
            if [ -d "/proc/self/fd/3/$entry" ]; then
                mkdir "/tmp/$entry"
            else
                : >"/tmp/$entry"
            fi && mount --no-canonicalize --rbind "/proc/self/fd/3/$entry" "/tmp/$entry" || {
                echo "privatetmp: cannot pass /tmp/$entry through to $1" >&2
                exit 125
            }
        done <<<"$keep"
        # The working folder as its path now leads, should it lie below /tmp.
        cd "$PWD" 2>/dev/null || cd /
    fi
    if [ -n "$failed" ]; then
        # Only a mount of ours comes off (a failed mount may still have made one), so that the
        # command has the machine's /tmp, as said.
        [ /tmp -ef /proc/self/fd/3 ] || umount /tmp
        [ /tmp -ef /proc/self/fd/3 ] || {
            echo "privatetmp: $failed, and cannot take its unfinished /tmp off again" >&2
            exit 125
        }
        say_shared "$failed" "$1"
    fi
    exec 3<&-
    [ "$ids" = root ] && exec "$@"
    # Back to the caller's ids for the command; the mount stays behind in the outer namespace.
    exec unshare --user --map-user="${ids%:*}" --map-group="${ids#*:}" "$@"
fi
[ $# -ge 1 ] || {
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
}

# The first entries below /tmp of every path the command may need, one a line.
keep=
program=$(command -v "$1" || echo "$1")
for path in "$program" "$PWD" "${TMPDIR:-/}" "${XDG_RUNTIME_DIR:-/}" "${XAUTHORITY:-/}" "$@"; do
    case "$path" in /*) ;; *) continue ;; esac
    full=$(readlink -m "$path")
    case "$full" in /tmp/?*) ;; *) continue ;; esac
    entry=${full#/tmp/}
    entry=${entry%%/*}
    [ -e "/tmp/$entry" ] || continue
    case $'\n'"$keep" in *$'\n'"$entry"$'\n'*) ;; *) keep+="$entry"$'\n' ;; esac
done

command -v unshare >/dev/null || {
    say_shared "no unshare here" "$1"
    exec "$@"
}
self=$(readlink -f "$0")
QB_PRIVATETMP_OUTER=$(readlink /proc/self/ns/mnt)
QB_PRIVATETMP_KEEP=$keep
export QB_PRIVATETMP_OUTER QB_PRIVATETMP_KEEP
if [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
    exec unshare --mount --propagation private bash "$self" --inside root "$@"
fi
# The whole way as it is taken below; --map-user and --map-group came with util-linux 2.38.
if unshare --user --map-root-user --mount \
    unshare --user --map-user="$(id -u)" --map-group="$(id -g)" true 2>/dev/null; then
    exec unshare --user --map-root-user --mount bash "$self" --inside "$(id -u):$(id -g)" "$@"
fi
unset QB_PRIVATETMP_OUTER QB_PRIVATETMP_KEEP
say_shared "no mount namespace can be had here (as root, or in a user namespace with unshare 2.38 or later)" "$1"
exec "$@"
