#!/usr/bin/env bash
# Home page -> network settings: read a legacy printer, switch to static, change the address, write, read it
# back; the LX printer's read; refusals for a model outside the catalogue and for a network printer.
. "$(dirname "$0")/common.sh"

# Layout of the network page (relative to the window): selector, source, the IP row's fourth octet, buttons.
SELECTOR="260 60"; SOURCE="210 90"; IP4="355 120"; READ="120 333"; WRITE="280 333"; BACK="200 373"

e2e_screenshot "$E2E_OUT/home.png"
e2e_click 200 175 # 网络设置
e2e_click $READ
e2e_no_message || fail "reading the legacy printer showed a message"
e2e_click $SOURCE
e2e_key Down Return # 静态
[ "$(e2e_field $IP4)" = 23 ] || fail "the read did not fill the address"
e2e_type 77
e2e_click $WRITE
e2e_expect_message "设置成功，请等待打印机完成重连！" || fail "write not confirmed"


e2e_click $READ
e2e_click $SOURCE
e2e_key Down Return
[ "$(e2e_field $IP4)" = 77 ] || fail "the written address was not read back"
e2e_screenshot "$E2E_OUT/network-read.png"

# The LX printer (second in the list) is read through DOV frames.
e2e_click $SELECTOR
e2e_key Down Return
e2e_click $READ
e2e_no_message || fail "reading the LX printer showed a message"
e2e_click $SOURCE
e2e_key Down Return
[ "$(e2e_field $IP4)" = 23 ] || fail "the LX read did not fill the address"

# A model outside the catalogue, then the network printer.
e2e_click $SELECTOR
e2e_key Down Return
e2e_click $READ
e2e_expect_message "不支持该打印机型号！" || fail "unknown model not refused"
e2e_click $SELECTOR
e2e_key Down Return
e2e_click $READ
e2e_expect_message "请选择通过USB连接的打印机进行操作！" || fail "network printer not refused"

e2e_click $BACK
e2e_screenshot "$E2E_OUT/back-home.png"
e2e_stop

# What the printers received (the journal is written when the program has ended).
# The 75-byte write for the Wi-Fi interface in use: static source (40 00 00 01 01), address 192.168.8.77.
journal_has SIM101A 'a5004850e0b20300094000000101'
journal_has SIM101A 'a5004850e0b203.*c0a8084d'
# The LX printer was asked for its network information.
journal_has SIM108A '4b574652.{28}50a10105000301'
echo "e2e_netform: ok ($E2E_OUT)"
