#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build, then the
# fuzz tests again in a build with AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs"
(cd build && ctest --no-tests=error --output-on-failure --parallel "$jobs" -LE fuzz)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMESH_SANITIZE=ON >/dev/null
cmake --build build-asan --parallel "$jobs" --target fuzz_tests
(cd build-asan && ctest --no-tests=ignore --output-on-failure --parallel "$jobs" -L fuzz)
