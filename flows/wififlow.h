#pragma once

#include "core/printerinfo.h"
#include "flows/flow.h"
#include "flows/wifiproto.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Wireless scan and join of a USB printer, without widgets. Both run on any thread, wait only through
// zorvex::sleepMs and end within bounded time (each within c_iWifiDeadlineMs, whatever the printer does); the
// wireless page and the command-line tool call them. A cancel (of cancel or of an enclosing zorvex::CancelScope)
// ends them within a fraction of a second: Cancelled, "操作已取消。", the list shown so far stays; a join
// cancelled after the configuration went out says the printer may still be joining.
//
//     flow::WifiScanResult scan = flow::wifiScan(printer, progress);   // message: what to show (may be empty)
//     if (scan.listed) list = scan.networks;                           // strongest first, unknown signal last
//     flow::WifiJoinResult join = flow::wifiJoin(printer, list.at(i), password, progress);
//
// The network joined is the scanned record itself: its name bytes go to the printer exactly as the scan
// reported them, whatever their encoding (wifi::displayName() gives a text to show for them).
namespace flow {

// Total deadline of a scan and of a join: a printer that stops answering ends the flow as a failure by then
// (Code::Timeout when the deadline ended it).
constexpr int c_iWifiDeadlineMs = 120000;

// Result of a scan. listed: the printer answered and its answer was read, so networks replaces the list shown
// so far (it may be empty: nothing found). Not listed: the list shown so far stays.
struct WifiScanResult
{
    Outcome outcome;
    bool listed = false;
    QVector<WifiInfo> networks = {};

    bool ok() const { return outcome.ok(); }
};

struct WifiJoinResult
{
    Outcome outcome;

    bool ok() const { return outcome.ok(); }
};

// The printer checks that scan and join share, without any exchange: a USB printer of a known model that has
// a wireless interface. Ok, or Unsupported with the refusal's text.
Outcome checkWifiPrinter(const stPrinterInfo &printer);

// The checks of a join request before anything is sent: a network was chosen, and an encrypted one has a
// password. Ok, or Invalid with the text to show.
Outcome checkWifiJoin(const WifiInfo &network, const QString &password);

// Printer checks, the Ethernet test (a printer on Ethernet is refused), one second for the printer to settle,
// then the scan of the printer's family. progress gets "n/20" while an LX printer scans.
WifiScanResult wifiScan(const stPrinterInfo &printer, const Progress &progress = {}, const Cancel &cancel = {});

// Printer and request checks, then the configuration of the printer's family and the polling of its status
// until it joined, failed or gave up. progress gets "n/50" (legacy) or "n/15" (LX) for each status query.
WifiJoinResult wifiJoin(const stPrinterInfo &printer, const WifiInfo &network, const QString &password,
                        const Progress &progress = {}, const Cancel &cancel = {});

// The exchanges of each family, for a printer that already passed the checks above.
namespace wifiusb {

struct Target
{
    int vid = 0;
    int pid = 0;
    QString port; // the printer's device URI (stPrinterInfo::Port)
};

// What wifiScan and wifiJoin do once the checks passed, with the same deadline and cancel; lx: the printer's
// family.
WifiScanResult scan(const Target &t, bool lx, const Progress &progress = {}, const Cancel &cancel = {});
WifiJoinResult join(const Target &t, bool lx, const WifiInfo &network, const QString &password,
                    const Progress &progress = {}, const Cancel &cancel = {});

// True when the printer is on Ethernet (legacy connection-type query / LX interface status).
bool isOnEthernet(const Target &t);
bool isOnEthernetLx(const Target &t);

// One scan; listed when the printer answered with a list.
WifiScanResult scanLegacy(const Target &t);
WifiScanResult scanLx(const Target &t, const Progress &progress = {});

// Configuration and status polling. The password is sent as UTF-8.
WifiJoinResult joinLegacy(const Target &t, const WifiInfo &network, const QString &password,
                          const Progress &progress = {});
WifiJoinResult joinLx(const Target &t, const WifiInfo &network, const QString &password, const Progress &progress = {});

} // namespace wifiusb

} // namespace flow
