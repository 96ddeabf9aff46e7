#!/usr/bin/env bash
# Makes the README's picture of the main window (docs/main-window.png, or the file named as the
# argument) from the real program: scripts/run.sh on an X server of its own (1280 x 1024) with a
# fresh home and fresh demo accounts, driven as a new user drives it with xdotool: No to the
# first-run question, signed in as alice, bob opened from the contacts pane, then his shared folder
# "Demo files/Data" with a file chosen; ImageMagick takes the window. Run it again when the window
# changes: bash scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/main-window.png}")
bash scripts/setup.sh imagemagick

work=$(mktemp -d)
server=""
demo=""
# The demo runs as a process group of its own (set -m below): the client, bob's client and the
# service go with it.
cleanup() {
  set +e
  [ -n "$demo" ] && kill -- -"$demo" 2>/dev/null && wait "$demo" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The X server picks a free display and says which once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
read -r -t 60 number <"$work/display" || { echo "screenshot: the X server did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY

# The demo, in a home and a stand-in state of its own. The client's connection lines tell when
# bob's computer is linked.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
       XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Brimvale"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
# alice's client listens on a port nobody uses now, not on the default one another client of
# this machine may hold.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')
printf '[Network]\nPort=%s\n' "$port" >"$XDG_CONFIG_HOME/Brimvale/Quillmesh.conf"
set -m
QUILLMESH_STANDIN_STATE="$work/standin" QT_LOGGING_RULES="conn.debug=true" bash scripts/run.sh >"$work/run.log" 2>&1 &
demo=$!
set +m

# Waits (at most the seconds given) until a window whose title matches is on screen; its id.
window() {
  local pattern=$1 seconds=$2 id
  for _ in $(seq $((seconds * 5))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.2
  done
  echo "screenshot: no window \"$pattern\"; the run said:" >&2
  tail -n 20 "$work/run.log" >&2
  return 1
}

# Waits until no window whose title matches is on screen any more.
gone() {
  for _ in $(seq 300); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return
    sleep 0.2
  done
  echo "screenshot: the window \"$1\" stays" >&2
  return 1
}

# The first build can take a while: the question waits for it. Answered, it goes before the
# sign-in dialog takes the keyboard.
question=$(window '^First run$' 3600)
xdotool windowfocus --sync "$question" key Return
gone '^First run$'
dialog=$(window '^Connection$' 60)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 30 alice
xdotool key Tab Tab
xdotool type --delay 30 "${QUILLMESH_DEMO_ALICE_PASSWORD:-alice-demo.1}"
xdotool key Return
main=$(window '^alice - ' 120)

# bob's computer linked, his folder list arrived (it is asked for half a second after the link).
for _ in $(seq 300); do
  grep -q "new state: connected" "$work/run.log" && break
  sleep 0.2
done
grep -q "new state: connected" "$work/run.log" || { echo "screenshot: bob's computer was never linked" >&2; exit 1; }
sleep 3
# bob is the last row of the contacts pane (Alice, All users, Received invitations, Friends, Bob);
# the folder view takes the keyboard: a name typed selects, Return opens.
xdotool mousemove --window "$main" 84 191 click --repeat 2 --delay 80 1
sleep 2
xdotool type --delay 50 Demo
xdotool key Return
sleep 2
xdotool type --delay 50 Data
xdotool key Return
sleep 2
xdotool type --delay 50 random-4
sleep 2

mkdir -p "$(dirname "$output")"
import -window "$main" "$output"
echo "screenshot: $output"
"$(pwd)/build/bin/quillmesh" -system:quit >/dev/null 2>&1 || true
wait "$demo" 2>/dev/null || true
demo=""
