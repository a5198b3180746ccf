#pragma once

// Texts shared by several pages and message boxes.
namespace msg {

inline constexpr const char *c_szAppTitle = "Zorvex激光打印工具";
inline constexpr const char *c_szButtonOk = "确  定";
inline constexpr const char *c_szButtonCancel = "取  消";

inline constexpr const char *c_szSelectPrinter = "请选择一个打印机进行操作！";
inline constexpr const char *c_szSelectUsbPrinter = "请选择通过USB连接的打印机进行操作！";
inline constexpr const char *c_szUnsupportedModel = "不支持该打印机型号！";

// Transport results as the pages report them.
inline constexpr const char *c_szUsbInitFailed = "设备接口初始化失败！";                         // -1
inline constexpr const char *c_szConnectFailed = "连接打印机失败，请检查连接状态！";             // -2 .. -5, UDP
inline constexpr const char *c_szCommFailed = "与打印机通信失败，请检查打印机状态并重新尝试！"; // -6, -7
inline constexpr const char *c_szUnknownError = "未知错误！";

// Message for a USB exchange result other than 0.
inline const char *transportErrorText(int code)
{
    if (code == -1)
        return c_szUsbInitFailed;
    if (code >= -5 && code <= -2)
        return c_szConnectFailed;
    if (code == -6 || code == -7)
        return c_szCommFailed;
    return c_szUnknownError;
}

} // namespace msg
