#pragma once

#include "core/printerinfo.h"
#include "flows/flow.h"
#include "flows/netproto.h"

#include <QByteArray>
#include <QString>

// Reading and writing a USB printer's IP configuration: the refusals, the exchanges (legacy 0xA5 messages, or
// DOV frames for the LX models) and the choice of the message, without any widget. The network settings page
// and the command-line tool both run these; they block for the length of the USB exchanges, so a window runs
// them on a worker (RunFlow).
//
// Messages (the exact texts in flow::Outcome::message):
//   refusals (Unsupported): "请选择通过USB连接的打印机进行操作！" (not a USB printer), "不支持该打印机型号！" (no
//     USB IDs for its device URI), "该机型不支持网络设置！" (read only: the model has no network interface);
//   read failures (Failed): "获取打印机联网方式失败！" (connection type / connect mode not learnt),
//     "获取打印机网络信息失败！" (LX information answer rejected), "获取数据失败，请稍后重试！" (settings answer
//     does not parse), or the transport text of msg::transportErrorText();
//   write: "设置成功，请等待打印机完成重连！" (Ok), "不正确的地址格式！" or a text of checkNetSettings below
//     (Invalid, nothing sent), the transport
//     text, "设置失败！返回数据：0X%1" (the LX printer answered with return value %1),
//     "设置失败：返回消息格式校验不通过！" (the answer is not a well-formed answer to this write),
//     "获取打印机联网方式失败！" (the interface to write was unknown and could not be learnt).
namespace flow {

// The interface (connect mode) a printer was found on, and which printer that was. A write uses it only for
// that same printer (same device URI); for any other printer the write first asks the printer itself.
struct NetConnectMode
{
    QString port;  // Port of the printer it was learnt from; empty: none learnt
    int mode = -1; // 0 Ethernet, 1 Wi-Fi; -1 unknown

    bool knownFor(const stPrinterInfo &printer) const { return mode >= 0 && !port.isEmpty() && port == printer.Port; }
};

// Refusals of a read (read = true) or a write, in the page's order: USB connection, USB IDs of the model code in
// the device URI, and for a read the model's network capability (a write does not test it). Ok when none
// applies; sends nothing.
Outcome checkNetworkPrinter(const stPrinterInfo &printer, bool read);

// True when the printer is spoken to with DOV frames (LX product ID); such printers take no WINS settings.
bool isLxNetworkPrinter(const stPrinterInfo &printer);

// Whether a write uses address row pos (1 = IP ... 7 = secondary WINS): in DHCP mode (iIPMode 0) no row is used,
// and an LX printer never uses the two WINS rows.
bool netAddressInUse(int pos, int ipMode, bool lx);

// First address row (1..7) that a write uses and that is not a valid dotted address; 0 when there is none.
int firstInvalidNetAddress(const stIPInfo &settings, bool lx);

// Why a write's addresses cannot work; the first problem found, row by row as the page shows them.
enum class NetProblem
{
    None,
    Malformed,          // not a dotted address: "不正确的地址格式！"
    AddressUnusable,    // IP 0.0.0.0 or 255.255.255.255
    AddressLoopback,    // IP in 127.0.0.0/8
    AddressMulticast,   // IP in 224.0.0.0/4
    MaskNotContiguous,  // the mask's one bits are not one run from the top
    MaskZero,           // mask 0.0.0.0
    AddressIsNetwork,   // IP is the network address of its subnet (all host bits 0)
    AddressIsBroadcast, // IP is the broadcast address of its subnet (all host bits 1)
    GatewayOutside      // a gateway other than 0.0.0.0 outside the IP's subnet
};

struct NetSettingsCheck
{
    int row = 0; // the address row at fault (1 = IP ... 7 = secondary WINS); 0 when the settings can be sent
    NetProblem problem = NetProblem::None;
    QString message; // the user's text, naming the field

    bool ok() const { return row == 0; }
};

// Whether the settings can work, before anything is sent: every row a write uses is a dotted address; in static
// mode the mask is contiguous and not 0.0.0.0, the IP address is none of 0.0.0.0, 255.255.255.255, a loopback or
// multicast address, nor the network or broadcast address of its subnet, and a gateway other than 0.0.0.0 lies
// in that subnet. In DHCP mode no row is used, so nothing is refused.
NetSettingsCheck checkNetSettings(const stIPInfo &settings, bool lx);

// The settings as a write sends them: a row not in use that holds no valid address is sent as 0.0.0.0 (what a
// freshly shown page sends); every other row as it is.
stIPInfo netSettingsToSend(const stIPInfo &settings, bool lx);

struct NetReadResult
{
    Outcome outcome;
    // When outcome.ok(): the connect mode, the address source and the seven addresses as the printer reported
    // them. Otherwise left as a new record: nothing of a failed read is to be shown.
    stIPInfo info;
    // The printer's connect mode when it was learnt (also when a later step failed), for NetConnectMode.
    int connectMode = -1;
    bool lx = false; // the printer was read with DOV frames

    bool ok() const { return outcome.ok(); }
};

// Reads the printer's settings: legacy: the connection-type query, then the settings query for that interface;
// LX: the network information query, then the connect mode query. Refusals as checkNetworkPrinter(read).
// A cancel gives Cancelled ("操作已取消。"; nothing was changed). Whatever the printer does, a read or a write
// ends within c_iNetDeadlineMs.
NetReadResult readNetwork(const stPrinterInfo &printer, const Progress &progress = {}, const Cancel &cancel = {});

constexpr int c_iNetDeadlineMs = 120000;

struct NetWriteInput
{
    stPrinterInfo printer;
    // iIPMode (0 DHCP, 1 static) and the seven addresses; iConnectMode is not read (see known). Rows a write
    // uses must hold valid addresses (a caller without a value for an optional row passes "0.0.0.0"); rows it
    // does not use may hold anything.
    stIPInfo settings;
    NetConnectMode known; // from an earlier read or write; ignored unless it belongs to printer
};

struct NetWriteResult
{
    Outcome outcome;
    int connectMode = -1;                  // the interface written to (or learnt before the write failed); -1 unknown
    int invalidRow = 0;                    // Invalid: the row checkNetSettings found at fault (1..7)
    NetProblem problem = NetProblem::None; // Invalid: what checkNetSettings found

    bool ok() const { return outcome.ok(); }
};

// Writes the settings to the interface the printer is on. Refusals as checkNetworkPrinter(write), then
// checkNetSettings (Invalid with its message, nothing sent); when known does not belong to the printer, the connect
// mode is asked first (legacy: connection-type query; LX: connect mode query). Ok only when the printer's answer to the
// write is well-formed (LX: CRC, serial and return value 0). A cancel before the write went out gives Cancelled
// with "操作已取消。"; after it, "操作已取消，设置可能已发送到打印机。".
NetWriteResult writeNetwork(const NetWriteInput &input, const Progress &progress = {}, const Cancel &cancel = {});

} // namespace flow

// The single exchanges, for the page's members of the same names and for tests. vid, pid and port identify the
// printer as the transport expects them.
namespace Net {

// Legacy connection-type query: the transport code (0 success) and the answer bytes received.
struct Answer
{
    int code = 0; // the USB exchange's result (enLibUSBError)
    QByteArray bytes;

    // The exchange succeeded and the answer carries more than a header.
    bool usable() const;
};
Answer exchangeConnectionType(int vid, int pid, const QString &port);

// LX connect mode query. Logs its failures under the name GetNetWorkCMode_LX.
struct LxConnectMode
{
    enum class Result
    {
        Ok,        // mode holds 0 (Ethernet) or 1 (Wi-Fi)
        Transport, // code holds the transport result
        Rejected,  // the answer failed its check
        NoData,    // the answer carries no data
        Unknown    // the answer's last data byte is neither 1 nor 2 (value holds it)
    };
    Result result = Result::Transport;
    int code = 0;
    int mode = -1;
    int value = -1;
};
LxConnectMode queryConnectMode_LX(int vid, int pid, const QString &port);

// LX network information query: on Ok, data holds the answer's data part. Logs under the name
// CheckPrinterIPStatusUSB_LX.
struct LxNetInfo
{
    enum class Result
    {
        Ok,
        Transport, // code holds the transport result (a short answer with code 0 counts here too)
        Rejected,  // the answer failed its check
        NoData     // the answer carries no data
    };
    Result result = Result::Transport;
    int code = 0;
    QByteArray data;
};
LxNetInfo queryNetInfo_LX(int vid, int pid, const QString &port);

} // namespace Net
