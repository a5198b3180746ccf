/*
 * Sends one short maintenance command to a printer and reports whether it went out. The public
 * flows pick the command bytes and success text from maint; send bounds the exchange with a cancel
 * scope of c_iMaintDeadlineMs and checks cancellation on both sides of it. sendOnce takes the USB
 * route or the UDP route from the printer's connection, and never reads the printer's answer.
 */
#include "flows/maintflow.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/netutil.h"
#include "device/UtilLibusb.h"
#include "flows/codes.h"
#include "flows/stop.h"

namespace flow {
namespace {

const char *const c_szCleanSent =
    QT_TRANSLATE_NOOP("zorvex", "清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。");
const char *const c_szAlignPageSent =
    QT_TRANSLATE_NOOP("zorvex", "校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。");
const char *const c_szAlignValuesSent = QT_TRANSLATE_NOOP("zorvex", "已完成校准。");
const char *const c_szAlignValueOutOfRange = QT_TRANSLATE_NOOP("zorvex", "校准值超出范围，请输入-6到6之间的数值！");

// Sends command; success carries sentText, a cancel once the command went out cancelText.
MaintResult sendOnce(const stPrinterInfo &printer, const QByteArray &command, const char *sentText);

// A cancel seen before sending returns the plain Cancelled outcome with nothing sent.
MaintResult send(const stPrinterInfo &printer, const QByteArray &command, const char *sentText, const Cancel &cancel,
                 const char *cancelText = c_szCancelledAfterCommand)
{
    const zorvex::CancelScope scope(cancel, c_iMaintDeadlineMs);
    MaintResult result;
    if (cancelRequested()) {
        result.outcome = cancelled();
        return result;
    }
    result = sendOnce(printer, command, sentText);
    // The command may already have reached the printer here, so the outcome uses cancelText, which
    // warns about this. When result.command is empty (nothing was sent), the outcome from sendOnce
    // stays.
    if (cancelRequested() && !result.command.isEmpty())
        result.outcome = cancelled(zorvex::text(cancelText));
    markTimeout(result.outcome);
    return result;
}

MaintResult sendOnce(const stPrinterInfo &printer, const QByteArray &command, const char *sentText)
{
    MaintResult result;
    QByteArray request = command; // the exchanges take a writable buffer
    const int len = static_cast<int>(request.size());
    auto *data = reinterpret_cast<unsigned char *>(request.data());
    // The buffer only receives the answer. A USB_ERR_RECV code, or any UDP byte count from zero
    // up, still counts as sent.
    unsigned char answer[maint::c_iAnswerSize] = {}; // never read
    int received = 0;

    if (isUsbPrinter(printer)) {
        int vid = 0;
        int pid = 0;
        if (!zorvex::findPrinterVidPid(printer.Port, vid, pid)) {
            result.outcome = unsupported(zorvex::text(msg::c_szUnsupportedModel));
            return result;
        }
        result.outcome = checkUsbPrinterPresent(printer);
        if (!result.ok())
            return result;
        // result.command is set only after the model lookup and the presence check have passed, so
        // an empty command means no exchange was tried.
        result.command = command;
        const int code = USBSendRecvData(vid, pid, printer.Port, data, len, answer, sizeof(answer), &received);
        result.outcome = maint::usbCommandSent(code) ? succeeded(zorvex::text(sentText))
                                                     : transportFailed(maint::usbFailureText(code), code);
        return result;
    }

    result.command = command;
    const int code = zorvex::udpSendRecv(printer.Port, data, len, answer, sizeof(answer), &received);
    // A UDP code of 0 with a negative count means the printer did not answer, and it gets
    // Code::NoAnswer. Any other failure code gets Code::Auto.
    result.outcome = maint::udpCommandSent(code, received)
                         ? succeeded(zorvex::text(sentText))
                         : failed(maint::udpFailureText(code, received), code == 0 ? Code::NoAnswer : Code::Auto);
    return result;
}

} // namespace

MaintResult clean(const stPrinterInfo &printer, bool repeat, const Cancel &cancel)
{
    return send(printer, repeat ? maint::reCleanCommand() : maint::cleanCommand(), c_szCleanSent, cancel);
}

MaintResult printAlignmentPage(const stPrinterInfo &printer, const Cancel &cancel)
{
    return send(printer, maint::alignmentPageCommand(), c_szAlignPageSent, cancel);
}

MaintResult sendAlignmentValues(const stPrinterInfo &printer, const maint::AlignmentValues &values,
                                const Cancel &cancel)
{
    // Every value is checked before anything is sent. For example, if any value is 7, the result
    // is Invalid and the printer gets nothing.
    for (const int value : values) {
        if (value < maint::c_iAlignmentMin || value > maint::c_iAlignmentMax) {
            return MaintResult{{Status::Invalid, zorvex::text(c_szAlignValueOutOfRange)}};
        }
    }
    // Alignment values use the cancel text about settings, not about the command.
    return send(printer, maint::alignmentValuesCommand(values), c_szAlignValuesSent, cancel, c_szCancelledAfterWrite);
}

} // namespace flow
