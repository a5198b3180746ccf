#pragma once

#include "core/printerinfo.h"
#include "flows/flow.h"

namespace zorvex {
struct FileError;
}

// The machine codes of failures below the flows: USB exchanges and the files of the shared directories.
namespace flow {

// The machine code of a failed USB exchange: code is its enLibUSBError value, read on the thread that ran the
// exchange (the exchange leaves there whether the system refused access to the device). A printer not on the bus
// (msg::usbNotConnected) is "not_connected"; no device, a failed open or claim is "permission" when a device that
// might be it could not be opened for lack of rights; an answer that never came is "no_answer"; the rest is
// "failed".
Code transportCode(int code);

// A failed exchange's outcome: the text the user is shown and the code above.
inline Outcome transportFailed(const QString &message, int code)
{
    return failed(message, transportCode(code));
}

// Whether the USB printer of the entry is on the bus, asked before a flow's first exchange (nothing is claimed
// or sent). Ok when it is; else "打印机未连接，请检查USB线和打印机电源！" (not_connected), or the connection text
// with the permission hint (permission) when a device that may be it was there but refused to this user.
// The entry's USB IDs must be known (the flow's refusals checked them).
Outcome checkUsbPrinterPresent(const stPrinterInfo &printer);

// The machine code of a failed read or write of a shared file: "permission" when the system refused access,
// "write_failed" for any other failed write, "failed" for any other failed read.
Code fileCode(const zorvex::FileError &error, bool writing);

} // namespace flow
