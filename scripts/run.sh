#!/usr/bin/env bash
# Installs what is missing, builds the client and the stand-in service, starts the service with
# demo accounts and runs the client against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target quillmesh quillmesh-service
exec build/bin/quillmesh "$@"
