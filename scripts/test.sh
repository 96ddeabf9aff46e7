#!/usr/bin/env bash
# Installs what is missing, builds everything once and runs every test, unit and fuzz, under
# AddressSanitizer and UBSan. The build is made for speed: light optimisation, line tables only
# as debug information, and shared libraries so that each test program links in a moment.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DQUILLMESH_SANITIZE=ON -DBUILD_SHARED_LIBS=ON >/dev/null
cmake --build build-test --parallel "$jobs"
# Tests spend most of their time waiting on sockets, processes and timers (about a third of
# their run is processor time), so twice as many run at once as there are cores.
(cd build-test && ctest --no-tests=error --output-on-failure --parallel "$((jobs * 2))")
