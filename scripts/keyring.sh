# Sourced by scripts/demo.sh and tests/run_keyring.sh: a credential store of their own on the
# session bus they use, so that nothing prompts and the user's own keyring is never reached.
#
# start_unlocked_keyring PASSWORD [FOLDER [LOG]]: starts gnome-keyring's secret service in the
# background (its process id in keyring_pid), its "login" keyring made on first use and unlocked
# with PASSWORD, and waits until it answers on the bus. With FOLDER it keeps its keyrings and its
# control socket there (FOLDER/data, FOLDER/run), else in the caller's data and runtime folders;
# its output goes to LOG. False when a tool is missing or the service did not come up.
start_unlocked_keyring() {
    local password=$1 folder=${2:-} log=${3:-/dev/null} place=()
    keyring_pid=""
    command -v gnome-keyring-daemon >/dev/null && command -v dbus-send >/dev/null || return 1
    if [ -n "$folder" ]; then
        mkdir -p "$folder/data" "$folder/run" && chmod 700 "$folder" "$folder/run" || return 1
        place=(XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/run")
    fi
    printf '%s' "$password" | env "${place[@]}" gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$log" 2>&1 &
    keyring_pid=$!
    for _ in $(seq 200); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
            return 0
        fi
        kill -0 "$keyring_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
