#!/usr/bin/env bash
# Runs one test where the system refuses inotify watches past a few, as it does once a user's
# watches (fs.inotify.max_user_watches) are used up: inside a user namespace of its own, whose
# limit of watches per user (/proc/sys/user/max_inotify_watches) is lowered, without touching the
# machine's. QUILLMESH_WATCH_LIMIT tells the test the limit; 0 that this machine gives no such
# namespace (unshare missing, or user namespaces turned off), and the test then skips what needs
# it. Run it inside run_isolated.sh.
set -u
limit=24
if [ "${1:-}" = "--limited" ]; then
    shift
    if echo "$limit" > /proc/sys/user/max_inotify_watches; then
        export QUILLMESH_WATCH_LIMIT=$limit
    else
        export QUILLMESH_WATCH_LIMIT=0
    fi
    exec "$@"
fi
if command -v unshare >/dev/null && unshare --map-root-user true 2>/dev/null; then
    exec unshare --map-root-user "$0" --limited "$@"
fi
export QUILLMESH_WATCH_LIMIT=0
exec "$@"
