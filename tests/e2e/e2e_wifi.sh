#!/usr/bin/env bash
# Home page -> wireless: scan with the legacy printer, pick a network, enter its password, join with Enter.
. "$(dirname "$0")/common.sh"

REFRESH="355 103"; NETWORKS_ARROW="310 103"; PASSWORD="240 143"; BACK="200 373"

e2e_click 200 215 # 连接无线网络
e2e_click $REFRESH
sleep 0.5
e2e_wait_flow_end 30 || fail "the scan did not end"
e2e_no_message || fail "the scan showed a message"
# The list is sorted by signal: Lab-5G (-38 dBm) first, then HomeNet (-45 dBm).
e2e_click $NETWORKS_ARROW
e2e_key Down Return # HomeNet
e2e_screenshot "$E2E_OUT/networks.png"
e2e_click $PASSWORD
e2e_type homepass1
e2e_key Return # 连接 is the page's default button
sleep 0.5
e2e_wait_flow_end 60 || fail "the join did not end"
e2e_expect_message "无线网络连接成功!" 30 || fail "joining was not confirmed"

e2e_click $BACK
e2e_stop

# What the printers received (the journal is written when the program has ended).
# The legacy scan request, then the configuration carrying the network's name.
journal_has SIM101A 'a5000f50e063020009a5000650e0d8002839'
journal_has SIM101A 'a5.*486f6d654e6574'
echo "e2e_wifi: ok ($E2E_OUT)"
