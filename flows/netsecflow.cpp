/*
 * Runs the network security read and write flows. Each public entry applies the USB and product-ID
 * checks, checks that the printer is present, then opens a CancelScope bounded by
 * c_iNetSecDeadlineMs and does a single exchange in the matching *Usb function. The read goes
 * through DovExchange and netsec::parseState. The write builds its frame with
 * netsec::buildWriteFrame, sends it with USBSendRecvData and classifies the answer with
 * netsec::classifyWriteAnswer. A cancel seen before the exchange skips it, and one seen after it
 * replaces the exchange's result.
 */
#include "flows/netsecflow.h"

#include "core/UtilLog.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "device/UtilLibusb.h"
#include "device/dov.h"
#include "device/dovexchange.h"
#include "flows/codes.h"
#include "flows/stop.h"

#include <QByteArray>

#include <algorithm>

namespace flow {
namespace {

const char *const c_szLogSource = "../netsecurityform";

// Tags every log line with the shared source name and the calling line and function.
#define NETSEC_LOG(...) WriteStringLog(c_szLogSource, __LINE__, __FUNCTION__, __VA_ARGS__)

// The connection and model checks both flows start with; on success vid and pid are set. The product-ID test is
// left to the caller, since the write checks its selection in between. A port naming no catalogue model leaves
// the IDs at 0, as the log fetch does: such a printer is of the kind served (product ID 0), addressed as
// vendor 0, product 0.
bool lookUpUsbPrinter(const stPrinterInfo &printer, int &vid, int &pid, Outcome &refusal)
{
    if (!isUsbPrinter(printer)) {
        refusal = unsupported(zorvex::text(msg::c_szSelectUsbPrinter));
        return false;
    }
    // Zeroed before the lookup, so whatever the caller passed in never reaches the exchange.
    vid = 0;
    pid = 0;
    zorvex::findPrinterVidPid(printer.Port, vid, pid);
    return true;
}

} // namespace

// Applies the same refusals, in the same order, as readNetSecurity, but stops before the presence
// check and any exchange.
Outcome checkNetSecPrinter(const stPrinterInfo &printer)
{
    Outcome refusal;
    int vid = 0;
    int pid = 0;
    if (!lookUpUsbPrinter(printer, vid, pid, refusal))
        return refusal;
    if (!zorvex::isK9LxProductId(pid))
        return unsupported(zorvex::text(msg::c_szUnsupportedModel));
    return succeeded();
}

NetSecReadResult readNetSecurity(const stPrinterInfo &printer, const Cancel &cancel)
{
    NetSecReadResult result;
    int vid = 0;
    int pid = 0;
    if (!lookUpUsbPrinter(printer, vid, pid, result.outcome))
        return result;
    if (!zorvex::isK9LxProductId(pid)) {
        result.outcome = unsupported(zorvex::text(msg::c_szUnsupportedModel));
        return result;
    }
    // A failure here returns with sec still at its zero default.
    result.outcome = checkUsbPrinterPresent(printer);
    if (!result.ok())
        return result;
    // The scope lives until return, so the exchange and both cancel checks fall inside the 63000
    // ms deadline.
    const zorvex::CancelScope scope(cancel, c_iNetSecDeadlineMs);
    if (!cancelRequested())
        result = readNetSecurityUsb(vid, pid, printer.Port);
    // Checked again after the exchange: a cancel that arrived during it outranks whatever the
    // exchange returned.
    if (cancelRequested())
        result = NetSecReadResult{cancelled()};
    markTimeout(result.outcome);
    return result;
}

NetSecReadResult readNetSecurityUsb(int vid, int pid, const QString &port)
{
    NetSecReadResult result;
    // Read exchange: read command bytes, a 512-byte frame, a 1024-byte answer buffer and the one
    // zero payload byte.
    DovExchange ex(netsec::c_szReadCmd, netsec::c_iFrameCapacity, netsec::c_iAnswerSize, netsec::c_ucReadPayload,
                   sizeof(netsec::c_ucReadPayload));
    NETSEC_LOG(QStringLiteral("Try to send and recv usb data."));
    const int code = ex.run(vid, pid, port);
    // An answer of 7 bytes or fewer counts as a transport failure even when code is USB_OK, and it
    // is reported with that code.
    if (code != USB_OK || ex.received < netsec::c_iMinReadAnswer) {
        NETSEC_LOG(QStringLiteral("LIBUSB transfer failed !"));
        result.outcome = transportFailed(zorvex::text(msg::transportErrorText(code)), code);
        return result;
    }
    // Caps the count at the 1024-byte buffer before the frame check, e.g. 1500 becomes 1024.
    ex.received = std::min(ex.received, netsec::c_iAnswerSize);
    if (!ex.checked()) {
        NETSEC_LOG(QStringLiteral("CheckResult failed: Invalid response data."));
        result.outcome = failed(netsec::readFailureText(netsec::READ_BAD_FRAME));
        return result;
    }
    unsigned char *data = nullptr;
    size_t dataLen = 0;
    if (!ex.parse.GetData(data, dataLen)) {
        NETSEC_LOG(QStringLiteral("Failed to get data from the response."));
        result.outcome = failed(netsec::readFailureText(netsec::READ_NO_DATA));
        return result;
    }

    stNetSec sec;
    // An empty data part makes parseState fail, which gives the same READ_NO_DATA text as a
    // missing data part.
    if (!netsec::parseState(data, static_cast<int>(dataLen), &sec)) {
        result.outcome = failed(netsec::readFailureText(netsec::READ_NO_DATA));
        return result;
    }
    // A state other than on or off is the printer's own; shown as "off" it would invite switching a protection
    // that may well be on, so it is reported as a failed read.
    if (sec.iNetSecStatus == netsec::c_iStatusOther) {
        // parseState succeeded, so dataLen is at least 1 and data[0] is the byte being named.
        NETSEC_LOG(QStringLiteral("Unknown protection state %d."), int(data[0]));
        result.outcome = failed(netsec::readFailureText(netsec::READ_UNKNOWN, data[0]));
        return result;
    }
    // sec is copied into the result only here, after every check has passed.
    result.sec = sec;
    result.outcome = succeeded();
    return result;
}

Outcome writeNetSecurity(const stPrinterInfo &printer, int state, const Cancel &cancel)
{
    Outcome refusal;
    int vid = 0;
    int pid = 0;
    if (!lookUpUsbPrinter(printer, vid, pid, refusal))
        return refusal;
    if (state != netsec::c_iStatusOff && state != netsec::c_iStatusOn) {
        Outcome invalid;
        invalid.status = Status::Invalid;
        invalid.message = zorvex::text(netsec::c_szUnknownOption);
        return invalid;
    }
    if (!zorvex::isK9LxProductId(pid))
        return unsupported(zorvex::text(msg::c_szUnsupportedModel));
    const Outcome present = checkUsbPrinterPresent(printer);
    if (!present.ok())
        return present;
    const zorvex::CancelScope scope(cancel, c_iNetSecDeadlineMs);
    // A cancel before sending returns the plain cancelled outcome, because nothing reached the
    // printer.
    if (cancelRequested())
        return cancelled();
    Outcome written = writeNetSecurityUsb(vid, pid, printer.Port, state == netsec::c_iStatusOn);
    // After the exchange the frame may have reached the printer, so a cancel here outranks even a
    // successful write.
    if (cancelRequested())
        return cancelled(zorvex::text(c_szCancelledAfterWrite));
    markTimeout(written);
    return written;
}

Outcome writeNetSecurityUsb(int vid, int pid, const QString &port, bool on)
{
    const bool switchOn = on;
    QByteArray frame = netsec::buildWriteFrame(switchOn);
    // An empty frame means the frame builder failed, and nothing is sent.
    if (frame.isEmpty())
        return failed(zorvex::text(msg::c_szUnknownError));
    // Zero-filled, so the result byte read below is 0 when fewer than 29 bytes arrived.
    unsigned char answer[netsec::c_iAnswerSize] = {};
    int received = 0;
    const int code = USBSendRecvData(vid, pid, port, reinterpret_cast<unsigned char *>(frame.data()), frame.size(),
                                     answer, sizeof(answer), &received);
    // Keeps negative or oversized counts from reaching the classification.
    received = std::clamp(received, 0, netsec::c_iAnswerSize);
    // Bytes 8-11 of the sent frame, the serial the answer must echo.
    const auto *serial = reinterpret_cast<const unsigned char *>(frame.constData()) + netsec::c_iSerialAt;
    // -1 stands for "not classified" when the transport failed.
    const int check = code == USB_OK ? netsec::classifyWriteAnswer(answer, received, serial) : -1;
    const QString text = netsec::writeResultText(code, check, !switchOn, answer[netsec::c_iResultByteAt]);
    if (code == USB_OK && check == netsec::WRITE_OK)
        return succeeded(text);
    if (code != USB_OK)
        return transportFailed(text, code);
    NETSEC_LOG(QStringLiteral("Write answer rejected: %d."), check);
    // Only a nonzero result byte in an otherwise valid answer becomes Refused; the other
    // classifications become Failed.
    return failed(text, check == netsec::WRITE_REFUSED ? Code::Refused : Code::Failed);
}

} // namespace flow
