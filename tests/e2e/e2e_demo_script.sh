#!/usr/bin/env bash
# scripts/run-demo.sh without a display, on the built tree: it ends with status 0 and a screenshot of the home
# page and of every feature page, and leaves no process behind (launcher, tool, Xvfb); "--page logs" works under
# the plain C locale; with the user's demo window open already it says so and ends with 1; interrupted with Ctrl-C
# (SIGINT) while the tool runs, it stops all of them too.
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
    local log=$1
    shift
    env -u DISPLAY ${DEMO_LOCALE:+LANG=$DEMO_LOCALE LC_ALL=$DEMO_LOCALE} BUILD_DIR="$ZORVEX_BUILD" \
        ZORVEX_DEMO_SKIP_SETUP=1 "$ZORVEX_SOURCE/scripts/run-demo.sh" "$@" >"$OUT/$log.log" 2>&1 &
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
for page in home network wifi clean align watermark logs netsec identity; do
    [ -s "$ZORVEX_BUILD/demo-screenshots/$page.png" ] || fail "no screenshot of the page $page"
done
expect_nothing_left "normal end"

# One page, in a plain shell's locale: the window is found all the same.
rm -rf "$ZORVEX_BUILD/demo-screenshots"
DEMO_LOCALE=C start_demo c-locale --page logs
status=0
wait "$DEMO" || status=$?
[ "$status" = 0 ] || fail "the demo under LANG=C ended with status $status (see $OUT/c-locale.log)"
[ -s "$ZORVEX_BUILD/demo-screenshots/logs.png" ] || fail "no screenshot of the log page under LANG=C"
expect_nothing_left "C locale"

# The user's demo window is open already (here on a display of its own): the script says so and ends with 1.
. "$ZORVEX_SOURCE/scripts/e2e/drive.sh"
e2e_start_xvfb
"$ZORVEX_BUILD/app/printer-toolbox-demo" >"$OUT/holder.log" 2>&1 &
HOLDER=$!
stop_holder() {
    kill "$HOLDER" "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$HOLDER" 2>/dev/null || true
}
trap stop_holder EXIT
for _ in $(seq 1 300); do
    [ -s "$XDG_RUNTIME_DIR/printer-toolbox-demo.lock" ] && break
    sleep 0.1
done
[ -s "$XDG_RUNTIME_DIR/printer-toolbox-demo.lock" ] || fail "the first window took no lock (see $OUT/holder.log)"
start_demo running
status=0
wait "$DEMO" || status=$?
[ "$status" = 1 ] || fail "with the window open the demo ended with status $status"
grep -q "The demo window is open already (process $HOLDER)" "$OUT/running.log" ||
    fail "the running window was not reported (see $OUT/running.log)"
stop_holder
trap - EXIT
expect_nothing_left "running instance"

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
