#pragma once

// Internals shared by the USB exchanges and the file download (not for other callers).

#include "device/UtilLibusb.h"

#include <QString>

namespace usbdetail {

constexpr const char *c_szLogSource = "../UtilLibusb"; // source name of this module's diagnostic lines
constexpr uint8_t c_ucPrinterClass = 7;                // USB interface class of printers
constexpr uint8_t c_ucBulkTransfer = 2;                // endpoint transfer type: bulk
constexpr unsigned int c_uSendTimeoutMs = 3000;        // every request write
constexpr unsigned int c_uRecvTimeoutMs = 60000;       // answer of USBSendRecvData
constexpr unsigned int c_uRecvTimeout3sMs = 3000;      // answer of USBSendRecvData_3s, each download packet
constexpr unsigned int c_uBlockTimeoutMs = 60000;      // each block read of the block loop
constexpr unsigned int c_uBlockTotalMs = 120000;       // all block reads of one answer together

// Time limits of the block loop (USBSendRecvData_LXWIFI). A printer that sends a full block and then falls
// silent ends the exchange as a receive failure once a limit runs out.
struct BlockLoopLimits
{
    unsigned int blockMs = c_uBlockTimeoutMs;
    unsigned int totalMs = c_uBlockTotalMs;
};
BlockLoopLimits blockLoopLimits();
// Replaces the limits for the whole process (tests shorten them); returns the previous ones.
BlockLoopLimits setBlockLoopLimits(BlockLoopLimits limits);

// A search key with the fixed class and transfer-type settings.
userDevice makeKey(int vid, int pid);

// Resources of one exchange, given back by release() in the order the printer needs: device list,
// interface, kernel driver (re-attached when the exchange detached it), handle, library.
struct Session
{
    userDevice key;
    libusb_device_handle *handle = nullptr;
    bool claimed = false;
    bool detached = false;
    const char *fn = ""; // public function running the exchange, for the log lines

    // Claims the interface, detaching the kernel driver once if the first claim fails.
    // Returns 0, or the failing libusb code after logging it as the exchange does.
    int claim(int *failedCode);
    void release();
};

} // namespace usbdetail

#define USB_LOG(...) WriteStringLog(usbdetail::c_szLogSource, __LINE__, __FUNCTION__, __VA_ARGS__)
