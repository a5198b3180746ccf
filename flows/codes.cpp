/*
 * Maps failures of USB exchanges and shared files onto flow codes, and asks the bus whether a USB
 * printer is present before a flow's first exchange.
 */
#include "flows/codes.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/safefile.h"
#include "device/UtilLibusb.h"

namespace flow {

Code transportCode(int code)
{
    // Checked before the switch, so a printer not on the bus is not_connected whatever other code
    // it shares.
    if (msg::usbNotConnected(code))
        return Code::NotConnected;
    switch (code) {
    case USB_ERR_DEVICE:
    case USB_ERR_OPEN:
        return Code::Permission; // a matching device was there but refused to this user
    case USB_ERR_CLAIM:
        // A failed claim is permission only when the exchange on this thread recorded that the
        // system refused access; otherwise it is failed.
        return msg::t_bUsbAccessDenied ? Code::Permission : Code::Failed;
    case USB_ERR_RECV:
        return Code::NoAnswer;
    default:
        return Code::Failed;
    }
}

Outcome checkUsbPrinterPresent(const stPrinterInfo &printer)
{
    int vid = 0;
    int pid = 0;
    // The USB IDs come from the port text; the bus is then searched for them without claiming the
    // device.
    zorvex::findPrinterVidPid(printer.Port, vid, pid);
    const int code = USBFindPrinter(vid, pid, printer.Port);
    if (code == USB_OK)
        return succeeded();
    return transportFailed(zorvex::text(msg::transportErrorText(code)), code);
}

Code fileCode(const zorvex::FileError &error, bool writing)
{
    if (error.kind == zorvex::FileError::Permission)
        return Code::Permission;
    // Any failure other than a refused access is split by direction: write_failed when writing,
    // failed when reading.
    return writing ? Code::WriteFailed : Code::Failed;
}

} // namespace flow
