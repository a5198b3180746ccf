# Shared set-up of the end-to-end tests: a fresh demo prefix, Xvfb, and the demo binary started through the
# launcher with the demo's simulated printers, recording what they receive in a journal.
set -euo pipefail
: "${ZORVEX_BUILD:?set by CTest}" "${ZORVEX_SOURCE:?set by CTest}"
. "$ZORVEX_SOURCE/scripts/e2e/drive.sh"

E2E_NAME=$(basename "$0" .sh)
E2E_OUT="$ZORVEX_BUILD/e2e/$E2E_NAME"
E2E_NEEDLE="$ZORVEX_BUILD/tests/zorvex-e2e-needle"
E2E_JOURNAL="$E2E_OUT/journal.txt"
rm -rf "$E2E_OUT"
mkdir -p "$E2E_OUT"

# The tool allows one window per user and program, with its lock in the user's runtime directory: a private
# one, so a demo the developer has open does not count.
export XDG_RUNTIME_DIR="$E2E_OUT/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

prefix="$ZORVEX_BUILD/demo-prefix"
rm -rf "$prefix"
mkdir -p "$prefix/cfg" "$prefix/watermark" "$prefix/userid" "$prefix/tool" "$prefix/auditlog"
cp "$ZORVEX_SOURCE/packaging/demo-printerlist.ini" "$prefix/cfg/printerlist.ini"

e2e_start_xvfb
# A script may set E2E_APP_ARGS (an array) to start the program with arguments.
"$ZORVEX_BUILD/sim/zorvex-sim-run" --demo --journal "$E2E_JOURNAL" -- "$ZORVEX_BUILD/app/printer-toolbox-demo" \
    ${E2E_APP_ARGS[@]+"${E2E_APP_ARGS[@]}"} >"$E2E_OUT/app.log" 2>&1 &
E2E_APP=$!

e2e_finish() {
    kill "$E2E_APP" 2>/dev/null || true
    wait "$E2E_APP" 2>/dev/null || true
    kill "$E2E_XVFB_PID" 2>/dev/null || true
}
trap e2e_finish EXIT

e2e_wait_main

fail() {
    echo "FAIL: $*" >&2
    e2e_screenshot "$E2E_OUT/failure.png" 2>/dev/null || true
    exit 1
}

# Ends the program and checks that the journal holds a request of printer $1 matching the regular
# expression $2 (lower-case hexadecimal).
e2e_stop() {
    e2e_finish
    trap - EXIT
}
# Waits (at most $1 seconds) until the waiting box of a running flow has closed (the window whose role is
# "waiting").
e2e_wait_flow_end() {
    local deadline=$((SECONDS + $1)) w busy
    while [ $SECONDS -lt $deadline ]; do
        busy=
        for w in $(e2e_windows); do
            [ "$w" = "$E2E_WIN" ] && continue
            e2e_is_waiting_box "$w" && busy=1
        done
        [ -z "$busy" ] && return 0
        sleep 0.2
    done
    return 1
}
journal_has() {
    grep -Eq "^$1 $2" "$E2E_JOURNAL" || fail "printer $1 received no request matching $2"
}
