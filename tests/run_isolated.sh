#!/usr/bin/env bash
# Runs one test binary in a home of its own, so that no test reads or writes the user's real
# settings, data, keyring or runtime folder, and two tests never share them.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/quillmesh-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Every test and every program it starts speak the language the tests expect, whatever the
# shell's: English with the C locale's formats. LANGUAGE and the LC_ variables would win over
# LANG; a test that wants another language asks for it itself.
unset LANGUAGE $(compgen -e | grep '^LC_')
export LANG=C.UTF-8
# No test reaches the user's session bus (and through it the user's keyring); tests that need a
# credential store get a private one from run_keyring.sh.
unset DBUS_SESSION_BUS_ADDRESS
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Freed memory is filled in the sanitizer build: AddressSanitizer sees no stale read inside Qt,
# which is not instrumented, and would otherwise leave the old bytes for it to read (a socket
# deleted from within one of its own signals). Filled, such a read finds garbage and fails. The
# first KiB of each block is enough for the objects and their private parts; filling whole large
# buffers would cost the suite time for nothing. Options given by the caller win.
export ASAN_OPTIONS="max_free_fill_size=1024:free_fill_byte=190${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
cd "$root"
"$@"
