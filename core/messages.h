#pragma once

#include "core/language.h"

// Texts shared by several pages and message boxes.
namespace msg {

inline constexpr const char *c_szAppTitle = QT_TRANSLATE_NOOP("zorvex", "Zorvex激光打印工具");
inline constexpr const char *c_szButtonOk = QT_TRANSLATE_NOOP("zorvex", "确  定");
inline constexpr const char *c_szButtonCancel = QT_TRANSLATE_NOOP("zorvex", "取  消");

// Waiting boxes of a flow that reads, and of one that changes, a setting or a stored file.
inline constexpr const char *c_szWaitReading = QT_TRANSLATE_NOOP("zorvex", "读取中 ......");
inline constexpr const char *c_szWaitWriting = QT_TRANSLATE_NOOP("zorvex", "设置中 ......");

inline constexpr const char *c_szSelectPrinter = QT_TRANSLATE_NOOP("zorvex", "请选择一个打印机进行操作！");
inline constexpr const char *c_szSelectUsbPrinter = QT_TRANSLATE_NOOP("zorvex", "请选择通过USB连接的打印机进行操作！");
inline constexpr const char *c_szUnsupportedModel = QT_TRANSLATE_NOOP("zorvex", "不支持该打印机型号！");
// An empty printer selector: the driver has recorded no printer (shown in the selector, and how to add one
// in its tool tip).
inline constexpr const char *c_szNoPrinterInstalled = QT_TRANSLATE_NOOP("zorvex", "未找到已安装的打印机");
inline constexpr const char *c_szAddPrinterHint =
    QT_TRANSLATE_NOOP("zorvex", "未找到已安装的打印机。请先安装打印机驱动并添加打印机，再回到本页。");

// Transport results as the pages report them.
inline constexpr const char *c_szUsbInitFailed = QT_TRANSLATE_NOOP("zorvex", "设备接口初始化失败！"); // -1
inline constexpr const char *c_szConnectFailed =
    QT_TRANSLATE_NOOP("zorvex", "连接打印机失败，请检查连接状态！"); // -2 .. -5, UDP
inline constexpr const char *c_szCommFailed =
    QT_TRANSLATE_NOOP("zorvex", "与打印机通信失败，请检查打印机状态并重新尝试！"); // -6, -7
inline constexpr const char *c_szUnknownError = QT_TRANSLATE_NOOP("zorvex", "未知错误！");
// A matching USB printer was found but this user may not open it: the cause and the fix, shown after the
// failure's own text. The package's udev rule gives the user at the seat access once the printer is plugged in
// again.
inline constexpr const char *c_szUsbAccessDenied = QT_TRANSLATE_NOOP(
    "zorvex", "没有访问该USB打印机的权限！请拔下打印机的USB线后重新插入，使打印工具安装的udev规则生效。");
// The connection failure followed by the cause above, as one text.
inline constexpr const char *c_szConnectFailedAccessDenied =
    QT_TRANSLATE_NOOP("zorvex", "连接打印机失败，请检查连接状态！\n没有访问该USB打印机的权限！请拔下打印机的USB线后重新"
                                "插入，使打印工具安装的udev规则生效。");

// The USB printer of the chosen entry is not on the bus.
inline constexpr const char *c_szNotConnected = QT_TRANSLATE_NOOP("zorvex", "打印机未连接，请检查USB线和打印机电源！");

// Set by the USB exchange on the thread that ran it: opening a matching printer failed for lack of permission
// (LIBUSB_ERROR_ACCESS). The exchange clears it when it starts its device search.
inline thread_local bool t_bUsbAccessDenied = false;

// Whether a USB exchange result, for the exchange that last ran on this thread, means that the printer is not
// on the bus: no device matched (-2), or the one matched had gone when it was opened (-4), and no matching
// device was refused to this user (then the printer may well be there).
inline bool usbNotConnected(int code)
{
    return (code == -2 || code == -4) && !t_bUsbAccessDenied;
}

// Message for a USB exchange result other than 0, for the exchange that last ran on this thread.
inline const char *transportErrorText(int code)
{
    if (code == -1)
        return c_szUsbInitFailed;
    if (usbNotConnected(code))
        return c_szNotConnected;
    if (code >= -5 && code <= -2)
        return t_bUsbAccessDenied ? c_szConnectFailedAccessDenied : c_szConnectFailed;
    if (code == -6 || code == -7)
        return c_szCommFailed;
    return c_szUnknownError;
}

} // namespace msg
