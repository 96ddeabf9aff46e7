#!/usr/bin/env bash
# Installs what is missing, builds the client and the stand-in service, starts the service with
# demo accounts and runs the client against it. The demo contact bob is signed in beside it by the
# headless client, sharing a folder of generated demo files; both stop when the client exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs="${QUILLMESH_BUILD_JOBS:-$(nproc)}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the demo runs: the client, the stand-in service and the headless client that plays
# bob (without the test fixtures). Ninja shows each step as it goes.
if [ ! -x build/bin/quillmesh ]; then
  echo "run: first build of the client, the stand-in service and bob's headless client on $jobs cores;" \
    "it takes several minutes (see README.md), later runs only rebuild what changed"
fi
cmake --build build --parallel "$jobs" --target quillmesh quillmesh-service quillmesh-testpeer

service=build/bin/quillmesh-service
state="${QUILLMESH_STANDIN_STATE:-build/standin}"
# Demo passwords of the local stand-in only; change them here or through the environment.
alice_password="${QUILLMESH_DEMO_ALICE_PASSWORD:-alice-demo.1}"
bob_password="${QUILLMESH_DEMO_BOB_PASSWORD:-bob-demo.1}"

if [ ! -f "$state/store.sqlite" ]; then
  printf '%s\n' "$alice_password" | "$service" add-user --state "$state" --name alice --gender F --format 2 >/dev/null
  printf '%s\n' "$bob_password" | "$service" add-user --state "$state" --name bob --gender M --format 1 >/dev/null
  "$service" add-contact --state "$state" --user alice --contact bob --kind accepted
  "$service" add-group --state "$state" --user alice --group Friends </dev/null >/dev/null
  "$service" add-member --state "$state" --user alice --group Friends --member bob
  "$service" add-group --state "$state" --user bob --group Family </dev/null >/dev/null
  "$service" add-member --state "$state" --user bob --group Family --member alice
  echo "run: demo accounts alice and bob created in $state (passwords: see scripts/run.sh)"
fi

"$service" serve --state "$state" --port "${QUILLMESH_STANDIN_PORT:-0}" >"$state/serve.out" 2>"$state/serve.log" &
service_pid=$!
bob_pid=""
trap 'kill $bob_pid "$service_pid" 2>/dev/null || true; wait $bob_pid "$service_pid" 2>/dev/null || true' EXIT

host=""
for _ in $(seq 100); do
  host=$(sed -n 's/^listening=//p' "$state/serve.out")
  [ -n "$host" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$state/serve.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$host" ] || { echo "run: the stand-in service did not start" >&2; exit 1; }
ca_file=$(sed -n 's/^ca-file=//p' "$state/serve.out")
echo "run: stand-in service on $host (log: $state/serve.log)"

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
  build/bin/quillmesh-testpeer --user bob --share "$demo" >"$state/bob.out" 2>"$state/bob.log" &
bob_pid=$!
echo "run: bob shares $demo (log: $state/bob.log)"

QUILLMESH_SERVICE_HOST="$host" QUILLMESH_DEV_CA_FILE="$ca_file" build/bin/quillmesh "$@"
