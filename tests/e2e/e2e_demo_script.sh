#!/usr/bin/env bash
# scripts/run-demo.sh without a display, on the built tree: it ends with status 0 and its screenshots, and
# leaves no process behind (launcher, tool, Xvfb); interrupted with Ctrl-C (SIGINT) while the tool runs, it
# stops all of them too.
set -euo pipefail
# Job control, so that the demo started in the background takes Ctrl-C (SIGINT) as it would in a terminal.
set -m
: "${ZORVEX_BUILD:?set by CTest}" "${ZORVEX_SOURCE:?set by CTest}"
OUT="$ZORVEX_BUILD/e2e/e2e_demo_script"
rm -rf "$OUT"
mkdir -p "$OUT"
export XDG_RUNTIME_DIR="$OUT/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Processes of the demo's process group (job control gives the demo a group of its own, and what it starts in
# the background stays in it).
group_members() {
    # /proc/PID/stat: pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
    { cat /proc/[0-9]*/stat 2>/dev/null || true; } | awk -v g="$DEMO" '{ pid = $1; sub(/.*\) /, ""); split($0, f, " "); if (f[3] == g) print pid }'
}

# Starts the demo script in the background; DEMO is its pid and its process group.
start_demo() {
    env -u DISPLAY BUILD_DIR="$ZORVEX_BUILD" ZORVEX_DEMO_SKIP_SETUP=1 \
        "$ZORVEX_SOURCE/scripts/run-demo.sh" >"$OUT/$1.log" 2>&1 &
    DEMO=$!
}

expect_nothing_left() {
    local left
    sleep 0.5
    left=$(group_members)
    [ -z "$left" ] || fail "$1: processes left behind: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
}

# The normal end.
rm -rf "$ZORVEX_BUILD/demo-screenshots"
start_demo normal
status=0
wait "$DEMO" || status=$?
[ "$status" = 0 ] || fail "the demo ended with status $status (see $OUT/normal.log)"
[ -s "$ZORVEX_BUILD/demo-screenshots/home.png" ] || fail "no screenshot of the home page"
[ -s "$ZORVEX_BUILD/demo-screenshots/network-settings-read.png" ] || fail "no screenshot of the network read"
expect_nothing_left "normal end"

# Ctrl-C while the tool runs under Xvfb: once the first screenshot is there.
rm -rf "$ZORVEX_BUILD/demo-screenshots"
start_demo interrupted
for _ in $(seq 1 600); do
    [ -s "$ZORVEX_BUILD/demo-screenshots/home.png" ] && break
    sleep 0.05
done
[ -n "$(group_members)" ] || fail "the demo had ended before it could be interrupted"
kill -INT "$DEMO"
status=0
wait "$DEMO" || status=$?
[ "$status" = 130 ] || fail "the interrupted demo ended with status $status"
expect_nothing_left "Ctrl-C"
echo "e2e_demo_script: ok"
