#!/usr/bin/env bash
# Runs one test against a real credential store: inside a private D-Bus session with a keyring
# daemon of its own, whose "login" keyring is made and unlocked with a throwaway password, so that
# nothing prompts and the user's own keyring is never reached. QUILLMESH_KEYRING=1 tells the test
# that it has such a store; 0 that it has none (dbus-run-session, gnome-keyring-daemon or
# dbus-send missing, or the daemon did not come up), and then the test meets the store's failure
# path. Run it inside run_isolated.sh, which gives the keyring a home of its own.
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--in-session" ]; then
    shift
    . "$here/../scripts/keyring.sh"
    export QUILLMESH_KEYRING=0
    start_unlocked_keyring quillmesh-test && QUILLMESH_KEYRING=1
    "$@"
    status=$?
    if [ -n "$keyring_pid" ]; then
        kill "$keyring_pid" 2>/dev/null
        wait "$keyring_pid" 2>/dev/null
    fi
    exit $status
fi

unset DBUS_SESSION_BUS_ADDRESS
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null \
    && command -v dbus-send >/dev/null; then
    exec dbus-run-session -- "$here/run_keyring.sh" --in-session "$@"
fi
export QUILLMESH_KEYRING=0
exec "$@"
