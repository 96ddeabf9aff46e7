#!/usr/bin/env bash
# Runs one test on a display of its own: an Xvfb server (1280 x 1024, 24 bits) on a display
# number the server picks itself (-displayfd), so that tests running at once never share one.
# The test and the programs it starts reach it through DISPLAY, on the xcb platform. Run it
# inside run_isolated.sh, which gives it a folder of its own for the server's files.
set -u
unset XAUTHORITY WAYLAND_DISPLAY
ready="${TMPDIR:-/tmp}/xvfb-display.$$"
mkfifo "$ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" 2>"${TMPDIR:-/tmp}/xvfb.log" &
server=$!
number=""
read -r -t 60 number <"$ready"
rm -f "$ready"
if [ -z "$number" ]; then
    echo "run_xvfb: the X server did not start" >&2
    cat "${TMPDIR:-/tmp}/xvfb.log" >&2
    kill "$server" 2>/dev/null
    exit 1
fi
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
