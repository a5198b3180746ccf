# The program stopped by a signal while a Wi-Fi join runs behind its waiting box (a wrong password: the printer
# never joins, so the join would poll for about a minute): sourced by e2e_stop_*.sh after setting STOP_SIGNAL
# (INT or TERM) and STOP_STATUS (128 + its number). The program cancels the join and ends within a second with
# that status.
. "$(dirname "$0")/common.sh"

REFRESH="355 103"; NETWORKS_ARROW="310 103"; PASSWORD="240 143"

e2e_click 200 215 # 连接无线网络
e2e_click $REFRESH
sleep 0.5
e2e_wait_flow_end 30 || fail "the scan did not end"
e2e_click $NETWORKS_ARROW
e2e_key Down Return # HomeNet
e2e_click $PASSWORD
e2e_type wrong-pass
e2e_key Return
sleep 2
# The join's waiting box is open.
busy=
for w in $(e2e_windows); do
    [ "$w" = "$E2E_WIN" ] && continue
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '"waiting"' && busy=1
done
[ -n "$busy" ] || fail "no waiting box during the join"

t0=$(date +%s%N)
kill -"$STOP_SIGNAL" "$E2E_APP"
rc=0
wait "$E2E_APP" || rc=$?
ms=$((($(date +%s%N) - t0) / 1000000))
trap - EXIT
kill "$E2E_XVFB_PID" 2>/dev/null || true

[ "$rc" = "$STOP_STATUS" ] || fail "exit status $rc after SIG$STOP_SIGNAL, expected $STOP_STATUS"
[ "$ms" -lt 1000 ] || fail "the program took $ms ms to end after SIG$STOP_SIGNAL"
# The configuration carrying the network's name went out before the signal.
journal_has SIM101A 'a5.*486f6d654e6574'
echo "$E2E_NAME: SIG$STOP_SIGNAL ended the program in $ms ms with status $rc"
