#!/usr/bin/env bash
# Installs what is missing, builds everything once and runs every test, unit and fuzz, under
# AddressSanitizer and UBSan. The build is made for speed: light optimisation, line tables only
# as debug information, and shared libraries so that each test program links in a moment.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Said first: installing, configuring and the start of the build are silent for a while.
echo "test: builds everything (about 850 steps) and runs every test, unit and fuzz, on $jobs cores;" \
  "from a fresh clone that took 14 minutes on 4 cores of a busy machine (11 to build, 3 to test), later runs" \
  "rebuild only what changed (see README.md)"
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DQUILLMESH_SANITIZE=ON -DBUILD_SHARED_LIBS=ON >/dev/null
cmake --build build-test --parallel "$jobs"
# Tests spend most of their time waiting on sockets, processes and timers (about a third of
# their run is processor time), so twice as many run at once as there are cores.
status=0
(cd build-test && ctest --no-tests=error --output-on-failure --parallel "$((jobs * 2))") || status=$?
if [ "$status" -ne 0 ]; then
  # A long log may be read only by its ends: the failed checks are said again last.
  echo "test: the failed checks:"
  awk '/^(FAIL!|XPASS) / { print; left = 4; loc = 1; next }
       loc && /^ +Loc: / { print; loc = 0; left = 0; next }
       left > 0 { print; left-- }' build-test/Testing/Temporary/LastTest.log | cut -c1-400
fi
exit "$status"
