#!/usr/bin/env bash
# The window started with "--page clean" opens on the cleaning page, its printer list read as on entry: a clean
# of the legacy USB printer, then a repeated clean; Escape goes home, where the network settings read the
# printer. A second start of the same program says it is already running and ends with status 0.
E2E_APP_ARGS=(--page clean)
. "$(dirname "$0")/common.sh"

CLEAN="280 373"; NET_BUTTON="200 175"; READ="120 333"
CONFIRM="清洁前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸"
SENT="清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。"

e2e_screenshot "$E2E_OUT/start.png"
e2e_click $CLEAN # only the cleaning page has a button here
e2e_expect_message "$CONFIRM" "" "Tab space" || fail "no confirmation before cleaning"
e2e_wait_flow_end 30 || fail "the cleaning did not end"
e2e_expect_message "$SENT" || fail "cleaning not sent"
e2e_screenshot "$E2E_OUT/after-clean.png" # the button now reads 重新清洗
e2e_click $CLEAN
e2e_expect_message "$CONFIRM" "" "Tab space" || fail "no confirmation before the repeated cleaning"
e2e_wait_flow_end 30 || fail "the repeated cleaning did not end"
e2e_expect_message "$SENT" || fail "repeated cleaning not sent"

# A second start while this one runs.
"$ZORVEX_BUILD/app/printer-toolbox-demo" --page clean >"$E2E_OUT/second.log" 2>&1 &
SECOND=$!
# Its box comes before any font or style is set (as the start-up order has it), so it is not compared with the
# needle: it is the one window titled like the tool beside the main window, and Return ends that start.
box=""
for _ in $(seq 1 100); do
    for w in $(e2e_windows); do
        [ "$w" = "$E2E_WIN" ] || box=$w
    done
    [ -n "$box" ] && break
    sleep 0.2
done
[ -n "$box" ] || fail "second start showed no box"
import -window "$box" "$E2E_OUT/already-running.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
status=0
wait "$SECOND" || status=$?
[ "$status" = 0 ] || fail "second start ended with status $status"

xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
e2e_key Escape
e2e_click $NET_BUTTON
e2e_click $READ
e2e_wait_flow_end 30 || fail "the network read did not end"
e2e_no_message || fail "the network read after Escape showed a message"
e2e_screenshot "$E2E_OUT/network-after-escape.png"
e2e_stop

# The journal is written when the program has ended: a clean, then a repeated clean, then a network read.
journal_has SIM101A 'a5000750e0..02010101'
journal_has SIM101A 'a5000850e0..0201011202'
journal_has SIM101A 'a5....50e0b202'
echo "e2e_page_clean: ok ($E2E_OUT)"
