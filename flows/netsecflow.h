#pragma once

#include "core/printerinfo.h"
#include "flows/flow.h"
#include "flows/netsecproto.h"

// Network security protection: reading and switching the printer's protection state with one DOV exchange over
// USB. Only USB printers whose product ID passes the K9 LX test are served (product ID 0): no catalogue model has
// it, so these are the printers whose port names no catalogue model, addressed as vendor 0, product 0 (as the
// log fetch addresses them).
//
// Both flows run on any thread and return within one exchange (3 s write, 60 s answer), within
// c_iNetSecDeadlineMs whatever the printer does. Refusals before any
// exchange: Unsupported with "请选择通过USB连接的打印机进行操作！" (not a USB printer) or "不支持该打印机型号！"
// (a catalogue model). Every other failure is Failed with the
// text to show; success of a read shows nothing (empty message), success of a write shows its text.
namespace flow {

// Total deadline of a read or a write: one USB exchange, its write and its answer.
constexpr int c_iNetSecDeadlineMs = 63000;

struct NetSecReadResult
{
    Outcome outcome;
    stNetSec sec = {}; // on success: iNetSecStatus 0 (off) or 1 (on)

    bool ok() const { return outcome.ok(); }
};

// The refusals above, without an exchange; Ok for a printer that is served.
Outcome checkNetSecPrinter(const stPrinterInfo &printer);

// A cancel gives Cancelled: "操作已取消。" for a read or a write not yet sent, "操作已取消，设置可能已发送到打印机。"
// for a write that went out.
NetSecReadResult readNetSecurity(const stPrinterInfo &printer, const Cancel &cancel = {});
// The read exchange alone, for a printer that passed the checks (USB IDs as looked up, port its URI).
NetSecReadResult readNetSecurityUsb(int vid, int pid, const QString &port);

// Writes state: 1 switches the protection on (closes the printer's network), 0 switches it off. Any other value
// is refused with "未知选项" (Invalid) after the connection check and before the product-ID test, as the page
// checks its selection.
Outcome writeNetSecurity(const stPrinterInfo &printer, int state, const Cancel &cancel = {});
// The write exchange alone, for a printer that passed the checks: switch the protection on, or off.
Outcome writeNetSecurityUsb(int vid, int pid, const QString &port, bool on);

} // namespace flow
