#!/usr/bin/env bash
# Runs the demo with programs built already (scripts/run.sh builds them; QUILLMESH_BIN_DIR names
# their folder, build/bin by default): the stand-in service with the demo accounts, the demo
# contact bob signed in beside it by the headless client, sharing a folder of generated demo
# files, and the client against them. Everything it started stops when the client exits.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/keyring.sh

bin="${QUILLMESH_BIN_DIR:-build/bin}"
service="$bin/quillmesh-service"
# As the messages below name it; the programs get it whole (a home folder must be absolute).
shown_state="${QUILLMESH_STANDIN_STATE:-build/standin}"
state=$(realpath -m "$shown_state")
# Demo passwords of the local stand-in only; change them here or through the environment.
alice_password="${QUILLMESH_DEMO_ALICE_PASSWORD:-alice-demo.1}"
bob_password="${QUILLMESH_DEMO_BOB_PASSWORD:-bob-demo.1}"

# Both accounts answer in the layout that carries the computer's relay id (2, attributes): an
# account of the other layout has none, which the client takes for a fault of the service.
if [ ! -f "$state/store.sqlite" ]; then
  printf '%s\n' "$alice_password" | "$service" add-user --state "$state" --name alice --gender F --format 2 >/dev/null
  printf '%s\n' "$bob_password" | "$service" add-user --state "$state" --name bob --gender M --format 2 >/dev/null
  "$service" add-contact --state "$state" --user alice --contact bob --kind accepted
  "$service" add-group --state "$state" --user alice --group Friends </dev/null >/dev/null
  "$service" add-member --state "$state" --user alice --group Friends --member bob
  "$service" add-group --state "$state" --user bob --group Family </dev/null >/dev/null
  "$service" add-member --state "$state" --user bob --group Family --member alice
  echo "run: demo accounts alice and bob created in $shown_state (passwords: see scripts/demo.sh)"
fi

service_pid=""
bob_pid=""
bus_pid=""
keyring_pid=""
trap 'kill $bob_pid $service_pid $keyring_pid $bus_pid 2>/dev/null || true
      wait $bob_pid $service_pid $keyring_pid $bus_pid 2>/dev/null || true' EXIT

# Remembered passwords ("Save password", folder passwords) live in the desktop's credential store,
# reached over the session bus. A desktop session's bus is used as it is. Where there is none (Xvfb,
# a server), the demo gets a private bus with a keyring of its own in the state folder, unlocked
# with a password made for it there, so that what alice and bob remember outlives the run.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  keyring="$state/keyring"
  mkdir -p "$keyring"
  chmod 700 "$keyring"
  if [ ! -s "$keyring/password" ]; then
    (umask 077 && head -c 24 /dev/urandom | base64 >"$keyring/password")
  fi
  rm -f "$keyring/bus"
  dbus-daemon --session --nofork --print-address=3 3>"$keyring/bus" 2>"$keyring/bus.log" &
  bus_pid=$!
  for _ in $(seq 100); do
    [ -s "$keyring/bus" ] && break
    sleep 0.05
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$keyring/bus")
  export DBUS_SESSION_BUS_ADDRESS
  if ! start_unlocked_keyring "$(cat "$keyring/password")" "$keyring" "$keyring/keyring.log"; then
    echo "run: no credential store for the demo, passwords are not remembered (log: $shown_state/keyring)" >&2
  fi
fi

# Emptied before the service starts: the loop below may read it before the background shell has
# opened it, and must neither fail on a missing file nor take the address of an earlier run.
: >"$state/serve.out"
"$service" serve --state "$state" --port "${QUILLMESH_STANDIN_PORT:-0}" >"$state/serve.out" 2>"$state/serve.log" &
service_pid=$!

host=""
for _ in $(seq 100); do
  host=$(sed -n 's/^listening=//p' "$state/serve.out")
  [ -n "$host" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$state/serve.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$host" ] || { echo "run: the stand-in service did not start" >&2; exit 1; }
ca_file=$(sed -n 's/^ca-file=//p' "$state/serve.out")
echo "run: stand-in service on $host (log: $shown_state/serve.log)"

# bob's computer: its own home, so that its settings and data stay apart from alice's client.
bob_home="$state/bob-home"
demo="$state/bob-files/Demo files"
if [ ! -d "$demo" ]; then
  mkdir -p "$demo/Notes" "$demo/Data"
  for i in 1 2 3; do
    printf 'Demo note %s shared by bob.\nDownload it to see the transfer at work.\n' "$i" >"$demo/Notes/note-$i.txt"
  done
  for size in 1 4 16; do
    head -c "$((size * 1048576))" /dev/urandom >"$demo/Data/random-${size}MB.bin"
  done
fi
mkdir -p "$bob_home"
printf '%s\n' "$bob_password" | HOME="$bob_home" XDG_CONFIG_HOME="$bob_home/.config" \
  XDG_DATA_HOME="$bob_home/.local/share" XDG_CACHE_HOME="$bob_home/.cache" QT_QPA_PLATFORM=offscreen \
  QUILLMESH_SERVICE_HOST="$host" QUILLMESH_DEV_CA_FILE="$ca_file" \
  "$bin/quillmesh-testpeer" --user bob --share "$demo" >"$state/bob.out" 2>"$state/bob.log" &
bob_pid=$!
echo "run: bob shares $shown_state/bob-files/Demo files (log: $shown_state/bob.log)"

QUILLMESH_SERVICE_HOST="$host" QUILLMESH_DEV_CA_FILE="$ca_file" "$bin/quillmesh" "$@"
