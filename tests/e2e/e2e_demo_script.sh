#!/usr/bin/env bash
# scripts/run-demo.sh without a display, on the built tree: it ends with status 0 and a screenshot of the home
# page and of every feature page, in which the Wi-Fi list shows networks with signal and security, the network
# security page the protection read and the identity page the printer's confirmation of the save; it leaves no
# process behind (launcher, tool, Xvfb); "--page logs" works under the plain C locale; with the user's demo
# window open already it says so and ends with 1; interrupted with Ctrl-C (SIGINT) while the tool runs, it stops
# all of them too.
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

# A display of the test's own (the demo runs without one): the text a screenshot should show is rendered on it
# as the tool renders it, and the window of the running-instance case opens on it.
. "$ZORVEX_SOURCE/scripts/e2e/drive.sh"
e2e_start_xvfb
HOLDER=""
stop_all() {
    kill ${HOLDER:+"$HOLDER"} "$E2E_XVFB_PID" 2>/dev/null || true
    [ -z "$HOLDER" ] || wait "$HOLDER" 2>/dev/null || true
}
trap stop_all EXIT

# True when the band of rows $3 to $4 of the screenshot $1 shows the text $2: the text rendered by
# zorvex-e2e-needle as a message box shows it, looked for there (a band, not the whole picture: the search takes
# seconds per picture), found when no pixel differs by more than 5 % at its best place. Message boxes, lists and
# combo boxes show a text in the same font; a table or a page's label does not quite.
shows() {
    local needle="$OUT/needle.png" area="$OUT/area.png" differing
    "$ZORVEX_BUILD/tests/zorvex-e2e-needle" "$2" "$needle" >/dev/null 2>&1 || fail "cannot render: $2"
    convert "$1" -crop "400x$(($4 - $3))+0+$3" +repage "$area"
    differing=$(compare -metric AE -fuzz 5% -dissimilarity-threshold 1 -subimage-search "$area" "$needle" null: 2>&1 |
        awk '{print $1}')
    [ "$differing" = 0 ]
}

# The normal end: every page after its main action.
SHOTS="$ZORVEX_BUILD/demo-screenshots"
rm -rf "$SHOTS"
start_demo normal
status=0
wait "$DEMO" || status=$?
[ "$status" = 0 ] || fail "the demo ended with status $status (see $OUT/normal.log)"
for page in home network wifi clean align watermark logs netsec identity; do
    [ -s "$SHOTS/$page.png" ] || fail "no screenshot of the page $page"
done
expect_nothing_left "normal end"
# What each action brought, from the simulated printers.
shows "$SHOTS/wifi.png" "HomeNet  100%  WPA2" 110 150 || fail "the Wi-Fi list shows no network with signal and security"
shows "$SHOTS/netsec.png" "开启" 75 110 || fail "the network security page does not show the protection read"
shows "$SHOTS/identity.png" "添加成功！" 125 175 || fail "the identity page shows no confirmation of the save"
! shows "$SHOTS/home.png" "添加成功！" 125 175 || fail "a text is found where it is not"

# One page, in a plain shell's locale: the window is found all the same.
rm -rf "$SHOTS"
DEMO_LOCALE=C start_demo c-locale --page logs
status=0
wait "$DEMO" || status=$?
[ "$status" = 0 ] || fail "the demo under LANG=C ended with status $status (see $OUT/c-locale.log)"
[ -s "$SHOTS/logs.png" ] || fail "no screenshot of the log page under LANG=C"
expect_nothing_left "C locale"

# The user's demo window is open already (here on the test's display): the script says so and ends with 1.
"$ZORVEX_BUILD/app/printer-toolbox-demo" >"$OUT/holder.log" 2>&1 &
HOLDER=$!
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
kill "$HOLDER" 2>/dev/null || true
wait "$HOLDER" 2>/dev/null || true
HOLDER=""
expect_nothing_left "running instance"

# Ctrl-C while the tool runs under Xvfb: once the first screenshot is there.
rm -rf "$SHOTS"
start_demo interrupted
for _ in $(seq 1 600); do
    [ -s "$SHOTS/home.png" ] && break
    sleep 0.05
done
[ -n "$(group_members)" ] || fail "the demo had ended before it could be interrupted"
kill -INT "$DEMO"
status=0
wait "$DEMO" || status=$?
[ "$status" = 130 ] || fail "the interrupted demo ended with status $status"
expect_nothing_left "Ctrl-C"
echo "e2e_demo_script: ok"
