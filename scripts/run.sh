#!/usr/bin/env bash
# Installs what is missing, builds the client, the stand-in service and the headless client that
# plays bob, and runs the demo with them (scripts/demo.sh): the service with demo accounts, bob
# sharing a folder of generated demo files, and the client; all of it stops when the client exits.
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
QUILLMESH_BIN_DIR="$(pwd)/build/bin" exec bash scripts/demo.sh "$@"
