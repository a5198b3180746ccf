#include "device/UtilLibusb.h"

#include "core/cancel.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/safefile.h"
#include "device/UtilLibusb_p.h"
#include "core/UtilLog.h"
#include "device/dov.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace usbdetail;

namespace {

constexpr int c_iSerialBufferSize = 64;           // serial number read from the string descriptor
constexpr uint8_t c_ucRequiredOutEndpoint = 0x01; // the printers' request endpoint
constexpr uint8_t c_ucEndpointDirIn = 0x80;       // bit 7 of an endpoint address: IN
constexpr uint8_t c_ucTransferTypeMask = 0x03;    // low two bits of bmAttributes
constexpr int c_iFullBlock = 255;                 // a DOV answer block of this size is followed by another
constexpr int c_iBlockLengthOffset = 16;          // big-endian length field of the first DOV block
constexpr int c_iBlockLengthEnd = 18;             // bytes needed to read that field
constexpr uint8_t c_ucWifiRecordMark = 0x28;      // marker byte of a wireless configuration record
constexpr uint8_t c_ucWifiPasswordType = 0x11;    // record type of the Wi-Fi password
constexpr int c_iWifiRecordsOffset = 16;          // first record of the legacy wireless configuration
constexpr int c_iWifiRecordHeader = 4;            // mark, type, 16-bit value length

std::atomic<unsigned int> g_uBlockMs{c_uBlockTimeoutMs};
std::atomic<unsigned int> g_uBlockTotalMs{c_uBlockTotalMs};

// How often a transfer in flight looks at the thread's cancel token.
constexpr int c_iCancelCheckMs = 50;

// One bulk transfer, as libusb_bulk_transfer, that also ends at the thread's deadline and at once (the transfer
// cancelled with libusb_cancel_transfer) when the thread's cancel token is cancelled: then
// LIBUSB_ERROR_INTERRUPTED. The transfer stays submitted while it waits, so nothing of the answer is lost
// between waits.
int bulkTransfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data, int length,
                 int *transferred, unsigned int timeoutMs)
{
    *transferred = 0;
    if (zorvex::CancelScope::cancelled())
        return LIBUSB_ERROR_INTERRUPTED;
    const long long left = std::min<long long>(timeoutMs, zorvex::CancelScope::remainingMs());
    if (left <= 0)
        return LIBUSB_ERROR_TIMEOUT;
    libusb_transfer *transfer = libusb_alloc_transfer(0);
    if (!transfer)
        return LIBUSB_ERROR_NO_MEM;
    int completed = 0;
    libusb_fill_bulk_transfer(
        transfer, handle, endpoint, data, length, [](libusb_transfer *t) { *static_cast<int *>(t->user_data) = 1; },
        &completed, unsigned(left));
    int rv = libusb_submit_transfer(transfer);
    if (rv < 0) {
        libusb_free_transfer(transfer);
        return rv;
    }
    // The time-out is also measured with the system's clock, which a test may run faster than the wall clock.
    const long long end = zorvex::nowMs() + left;
    bool cancelled = false;
    bool timedOut = false;
    while (!completed) {
        if (!cancelled && !timedOut) {
            if (zorvex::CancelScope::cancelled())
                cancelled = true;
            else if (zorvex::nowMs() >= end)
                timedOut = true;
            if (cancelled || timedOut)
                libusb_cancel_transfer(transfer);
        }
        timeval tv{0, c_iCancelCheckMs * 1000};
        rv = libusb_handle_events_timeout_completed(nullptr, &tv, &completed);
        if (rv < 0 && rv != LIBUSB_ERROR_INTERRUPTED) {
            // As libusb's own synchronous transfer: cancel, wait for the cancellation, give up.
            libusb_cancel_transfer(transfer);
            while (!completed)
                if (libusb_handle_events_completed(nullptr, &completed) < 0)
                    break;
            *transferred = transfer->actual_length;
            libusb_free_transfer(transfer);
            return rv;
        }
    }
    *transferred = transfer->actual_length;
    switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
        rv = 0;
        break;
    case LIBUSB_TRANSFER_TIMED_OUT:
        rv = LIBUSB_ERROR_TIMEOUT;
        break;
    case LIBUSB_TRANSFER_CANCELLED:
        rv = cancelled ? LIBUSB_ERROR_INTERRUPTED : timedOut ? LIBUSB_ERROR_TIMEOUT : LIBUSB_ERROR_IO;
        break;
    case LIBUSB_TRANSFER_STALL:
        rv = LIBUSB_ERROR_PIPE;
        break;
    case LIBUSB_TRANSFER_NO_DEVICE:
        rv = LIBUSB_ERROR_NO_DEVICE;
        break;
    case LIBUSB_TRANSFER_OVERFLOW:
        rv = LIBUSB_ERROR_OVERFLOW;
        break;
    default:
        rv = LIBUSB_ERROR_IO;
        break;
    }
    libusb_free_transfer(transfer);
    return rv;
}

enum class Variant
{
    Plain,
    ThreeSeconds,
    BlockLoop
};

// Log lines of an exchange carry the name of the public function that ran it.
#define XLOG(...) WriteStringLog(usbdetail::c_szLogSource, __LINE__, fnName, __VA_ARGS__)

// The request in lower-case hexadecimal for the log, with the value of a Wi-Fi password record shown as
// "**" per byte: the password must never reach the log file.
std::string maskedHex(const unsigned char *data, int len)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size_t(len) * 2);
    for (int i = 0; i < len; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    // Legacy wireless configuration: A5 .. 50 E0 63 02, embedded message A5 .. 50 E0 D8 01, records from 16.
    const bool wifiConfig = len > c_iWifiRecordsOffset && data[0] == 0xA5 && data[3] == 0x50 && data[4] == 0xE0 &&
                            data[5] == 0x63 && data[9] == 0xA5 && data[12] == 0x50 && data[13] == 0xE0 &&
                            data[14] == 0xD8;
    if (!wifiConfig)
        return hex;
    int pos = c_iWifiRecordsOffset;
    while (pos + c_iWifiRecordHeader <= len && data[pos] == c_ucWifiRecordMark) {
        const int type = data[pos + 1];
        const int valueLen = data[pos + 2] << 8 | data[pos + 3];
        const int from = pos + c_iWifiRecordHeader;
        if (type == c_ucWifiPasswordType) {
            for (int i = from; i < from + valueLen && i < len; ++i)
                hex.replace(size_t(i) * 2, 2, "**");
        }
        pos = from + valueLen;
    }
    return hex;
}

// The start every exchange and the download share: a cancel asked for already ends it before anything is done,
// then the session is set up for the printer and libusb started. USB_OK, or the result to return.
int beginExchange(Session &s, const char *fnName, int vid, int pid)
{
    if (zorvex::CancelScope::cancelled()) {
        XLOG("*** cancelled! \n");
        return USB_ERR_CANCELLED;
    }
    s.key = makeKey(vid, pid);
    s.fn = fnName;
    if (init_libusb() < 0) {
        XLOG("*** init_libusb failed! \n");
        return USB_ERR_INIT;
    }
    return USB_OK;
}

// The end they share: the closing log lines (errorLine names the libusb code when logName) and the session
// released. Returns result.
int endExchange(Session &s, const char *fnName, int result, bool logName, int code, const char *errorLine)
{
    if (result == USB_ERR_CANCELLED)
        XLOG("*** cancelled! \n");
    if (logName)
        XLOG(errorLine, libusb_error_name(code));
    s.release();
    XLOG("*** success! \n");
    return result;
}

// Device search, endpoint search, open and claim: the steps every exchange and the download share. Returns
// USB_OK or the failing step's result; *code and *logName tell whether and with which libusb code the
// error-name line follows. The exchanges log the endpoint search's value, the download does not.
int openPrinter(Session &s, const char *fnName, const QString &port, bool logEndpointValue, int *code, bool *logName)
{
    libusb_device_descriptor desc;
    int rv = get_device_descriptor(&desc, &s.key, port);
    if (rv < 0) {
        XLOG("*** get_device_descriptor failed! \n");
        *code = rv, *logName = true;
        return USB_ERR_DEVICE;
    }
    rv = get_device_endpoint(&desc, &s.key);
    if (rv < 0) {
        if (logEndpointValue)
            XLOG("*** get_device_endpoint failed! rv:%d \n", rv);
        else
            XLOG("*** get_device_endpoint failed! \n");
        *code = rv, *logName = true;
        return USB_ERR_ENDPOINT;
    }
    if (libusb_open(s.key.dev, &s.handle) == LIBUSB_ERROR_ACCESS)
        msg::t_bUsbAccessDenied = true;
    if (!s.handle) {
        XLOG("*** Permission denied or Can not find the USB board (Maybe the USB driver has not been "
             "installed correctly), quit!\n");
        return USB_ERR_OPEN;
    }
    if (s.claim(code) < 0) {
        *logName = true;
        return USB_ERR_CLAIM;
    }
    return USB_OK;
}

int exchange(const char *fnName, Variant variant, int vid, int pid, const QString &port, unsigned char *data, int len,
             unsigned char *buf, int size, int *transferred)
{
    const char *sendFailed =
        variant == Variant::ThreeSeconds ? "*** bulk_transfer send failed! \n" : "*** bulk_transfer failed! \n";
    const char *recvFailed =
        variant == Variant::ThreeSeconds ? "*** bulk_transfer receive failed! \n" : "*** bulk_transfer failed! \n";

    Session s;
    if (const int begun = beginExchange(s, fnName, vid, pid); begun != USB_OK)
        return begun;

    int result = USB_OK;
    int code = 0; // libusb code of the failing call, for the error-name line
    bool logName = false;
    do {
        result = openPrinter(s, fnName, port, true, &code, &logName);
        if (result != USB_OK)
            break;

        int sent = 0;
        int rv = bulkTransfer(s.handle, s.key.bOutEndpointAddress, data, len, &sent, c_uSendTimeoutMs);
        if (variant == Variant::ThreeSeconds)
            XLOG("<<< Send Data (Hex, len=%d): %s \n", len, maskedHex(data, len).c_str());
        if (rv == LIBUSB_ERROR_INTERRUPTED) {
            result = USB_ERR_CANCELLED;
            break;
        }
        if (rv < 0 || sent < len) {
            XLOG(sendFailed);
            result = USB_ERR_SEND, code = rv, logName = rv < 0;
            break;
        }

        if (variant != Variant::BlockLoop) {
            const unsigned int timeout = variant == Variant::Plain ? c_uRecvTimeoutMs : c_uRecvTimeout3sMs;
            rv = bulkTransfer(s.handle, s.key.bInEndpointAddress, buf, size, transferred, timeout);
            if (rv == LIBUSB_ERROR_INTERRUPTED) {
                result = USB_ERR_CANCELLED;
                break;
            }
            if (rv < 0) {
                XLOG(recvFailed);
                result = USB_ERR_RECV, code = rv, logName = true;
                break;
            }
            XLOG("*** iRecvSize = %d \n", *transferred);
            break;
        }

        // Block loop: block k of the answer lands at 256 * k (each read is placed one byte past the end of the
        // previous one). The answer ends with a block shorter than 255 bytes once the bytes counted exceed the
        // first block's length field. Each read waits at most the block time-out, and all of them together at
        // most the answer's deadline, so a printer that stops sending mid-answer cannot hold the exchange.
        const BlockLoopLimits limits = blockLoopLimits();
        const long long started = zorvex::nowMs();
        int sum = 0;
        for (;;) {
            if (sum >= size) {
                // The next block has no room left in the caller's buffer.
                XLOG("*** answer does not fit the buffer! size:%d \n", size);
                *transferred = 0;
                result = USB_ERR_RECV;
                break;
            }
            const qint64 left = qint64(limits.totalMs) - (zorvex::nowMs() - started);
            if (left <= 0) {
                XLOG("*** answer not complete within %u ms! \n", limits.totalMs);
                *transferred = 0;
                result = USB_ERR_RECV, code = LIBUSB_ERROR_TIMEOUT, logName = true;
                break;
            }
            // libusb reads a time-out of 0 as "no limit": never pass it.
            const unsigned int timeout = std::max(1u, unsigned(std::min<qint64>(limits.blockMs, left)));
            int t = 0;
            rv = bulkTransfer(s.handle, s.key.bInEndpointAddress, buf + sum, size - sum, &t, timeout);
            if (rv == LIBUSB_ERROR_INTERRUPTED) {
                *transferred = 0;
                result = USB_ERR_CANCELLED;
                break;
            }
            if (rv < 0) {
                XLOG(recvFailed);
                *transferred = t;
                result = USB_ERR_RECV, code = rv, logName = true;
                break;
            }
            XLOG("*** iRecvSize = %d \n", t);
            const int blockStart = sum;
            sum += t + 1;
            const int declared =
                size >= c_iBlockLengthEnd ? (buf[c_iBlockLengthOffset] << 8 | buf[c_iBlockLengthOffset + 1]) : 0;
            if (sum > declared && t != c_iFullBlock) {
                // What arrived: the last block's offset plus its bytes (not one more per block).
                *transferred = blockStart + t;
                break;
            }
        }
    } while (false);
    return endExchange(s, fnName, result, logName, code, "*** error=%s \n");
}

} // namespace

namespace usbdetail {

BlockLoopLimits blockLoopLimits()
{
    return {g_uBlockMs.load(), g_uBlockTotalMs.load()};
}

BlockLoopLimits setBlockLoopLimits(BlockLoopLimits limits)
{
    const BlockLoopLimits previous = blockLoopLimits();
    g_uBlockMs = limits.blockMs;
    g_uBlockTotalMs = limits.totalMs;
    return previous;
}

userDevice makeKey(int vid, int pid)
{
    userDevice key;
    std::memset(&key, 0, sizeof key);
    key.idVendor = uint16_t(vid);
    key.idProduct = uint16_t(pid);
    key.bInterfaceClass = c_ucPrinterClass;
    key.bInterfaceSubClass = c_ucPrinterClass;
    key.bmAttributes = c_ucBulkTransfer;
    return key;
}

int Session::claim(int *failedCode)
{
    int rv = libusb_claim_interface(handle, key.bInterfaceNumber);
    if (rv >= 0) {
        claimed = true;
        return 0;
    }
    rv = libusb_detach_kernel_driver(handle, key.bInterfaceNumber);
    if (rv < 0) {
        WriteStringLog(c_szLogSource, __LINE__, fn, "*** libusb_detach_kernel_driver failed! rv%d\n", rv);
        *failedCode = rv;
        return rv;
    }
    detached = true;
    rv = libusb_claim_interface(handle, key.bInterfaceNumber);
    if (rv < 0) {
        WriteStringLog(c_szLogSource, __LINE__, fn, "*** libusb_claim_interface failed! rv%d\n", rv);
        *failedCode = rv;
        return rv;
    }
    claimed = true;
    return 0;
}

void Session::release()
{
    if (key.devs) {
        libusb_free_device_list(key.devs, 1);
        key.devs = nullptr;
        key.dev = nullptr;
    }
    if (handle) {
        if (claimed)
            libusb_release_interface(handle, key.bInterfaceNumber);
        // Give the interface back to the system's printer driver, or printing stops until a replug.
        if (detached)
            libusb_attach_kernel_driver(handle, key.bInterfaceNumber);
        libusb_close(handle);
        handle = nullptr;
    }
    claimed = detached = false;
    libusb_exit(nullptr);
}

} // namespace usbdetail

int init_libusb()
{
    const int rv = libusb_init(nullptr);
    if (rv < 0) {
        USB_LOG("*** initial USB lib failed! \n");
        return USB_ERR_INIT;
    }
    return rv;
}

int get_device_descriptor(libusb_device_descriptor *desc, userDevice *dev, QString port)
{
    msg::t_bUsbAccessDenied = false;
    libusb_device **devs = nullptr;
    const ssize_t count = libusb_get_device_list(nullptr, &devs);
    if (count < 0)
        return int(count);

    const QString wanted =
        QUrlQuery(QUrl(port, QUrl::TolerantMode)).queryItemValue(QStringLiteral("serial"), QUrl::FullyDecoded);
    for (ssize_t i = 0; i < count; ++i) {
        if (libusb_get_device_descriptor(devs[i], desc) < 0) {
            USB_LOG("*** libusb_get_device_descriptor failed! i:%d \n", int(i + 1));
            libusb_free_device_list(devs, 1);
            return -1;
        }
        if (desc->idVendor != dev->idVendor || desc->idProduct != dev->idProduct)
            continue;
        libusb_device_handle *handle = nullptr;
        const int opened = libusb_open(devs[i], &handle);
        if (opened == LIBUSB_ERROR_ACCESS)
            msg::t_bUsbAccessDenied = true;
        if (opened != 0 || !handle)
            continue;
        unsigned char serial[c_iSerialBufferSize] = {};
        const int rv = libusb_get_string_descriptor_ascii(handle, desc->iSerialNumber, serial, sizeof serial);
        libusb_close(handle);
        if (rv < 0)
            continue;
        const QString have = QString::fromLatin1(reinterpret_cast<const char *>(serial));
        if (have.left(wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0) {
            dev->dev = devs[i];
            dev->devs = devs;
            return 0;
        }
    }
    libusb_free_device_list(devs, 1);
    return USB_ERR_DEVICE;
}

bool match_with_endpoint(const libusb_interface_descriptor *alt, userDevice *dev)
{
    bool haveIn = false;
    bool haveOut = false;
    for (int e = 0; e < alt->bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor &ep = alt->endpoint[e];
        if ((ep.bmAttributes & c_ucTransferTypeMask) != dev->bmAttributes)
            continue;
        if (ep.bEndpointAddress & c_ucEndpointDirIn) {
            dev->bInEndpointAddress = ep.bEndpointAddress;
            haveIn = true;
        } else {
            dev->bOutEndpointAddress = ep.bEndpointAddress;
            haveOut = true;
        }
    }
    return haveIn && haveOut;
}

int get_device_endpoint(libusb_device_descriptor *desc, userDevice *dev)
{
    for (int c = 0; c < desc->bNumConfigurations; ++c) {
        libusb_config_descriptor *config = nullptr;
        if (!dev->dev || libusb_get_config_descriptor(dev->dev, uint8_t(c), &config) != 0) {
            USB_LOG("*** libusb_get_config_descriptor failed! \n");
            return -1;
        }
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface &itf = config->interface[i];
            for (int a = 0; a < itf.num_altsetting; ++a) {
                const libusb_interface_descriptor *alt = &itf.altsetting[a];
                if (alt->bInterfaceClass != dev->bInterfaceClass)
                    continue;
                if (match_with_endpoint(alt, dev) && dev->bOutEndpointAddress == c_ucRequiredOutEndpoint) {
                    dev->bInterfaceNumber = alt->bInterfaceNumber;
                    libusb_free_config_descriptor(config);
                    return 0;
                }
            }
        }
        libusb_free_config_descriptor(config);
    }
    return -2;
}

int USBFindPrinter(int vid, int pid, const QString &port)
{
    if (init_libusb() < 0)
        return USB_ERR_INIT;
    userDevice key = makeKey(vid, pid);
    libusb_device_descriptor desc;
    const int rv = get_device_descriptor(&desc, &key, port);
    if (key.devs)
        libusb_free_device_list(key.devs, 1);
    libusb_exit(nullptr);
    return rv < 0 ? USB_ERR_DEVICE : USB_OK;
}

int USBSendRecvData(int vid, int pid, QString port, unsigned char *data, int len, unsigned char *buf, int size,
                    int *transferred)
{
    return exchange(__FUNCTION__, Variant::Plain, vid, pid, port, data, len, buf, size, transferred);
}

int USBSendRecvData_3s(int vid, int pid, QString port, unsigned char *data, int len, unsigned char *buf, int size,
                       int *transferred)
{
    return exchange(__FUNCTION__, Variant::ThreeSeconds, vid, pid, port, data, len, buf, size, transferred);
}

int USBSendRecvData_LXWIFI(int vid, int pid, QString port, unsigned char *data, int len, unsigned char *buf, int size,
                           int *transferred)
{
    return exchange(__FUNCTION__, Variant::BlockLoop, vid, pid, port, data, len, buf, size, transferred);
}

namespace {

constexpr size_t c_nDownloadFrameCapacity = 512; // request frame buffer
constexpr int c_iDownloadBufferSize = 65536;     // one receive buffer for the whole download
constexpr unsigned char c_ucFileProtocol = 2;    // DOV protocol type of the file commands
constexpr int c_iPacketTypeOffset = 18;          // 0x51 marks the last packet
constexpr unsigned char c_ucLastPacket = 0x51;
constexpr int c_iPacketLengthOffset = 29; // little-endian data length of the packet
constexpr int c_iPacketDataOffset = 33;   // file data of the packet
// A printer that keeps sending packets without the last-packet mark would keep the download reading for ever:
// past this many packets the download ends as a receive failure. With at most 64 KiB per packet the byte total
// then stays within 1 GiB (it is an int). The bound is far above any log file: 64 MiB in the 4 KiB packets
// of the simulated printer, 1 GiB in packets that fill the receive buffer.
constexpr int c_iMaxDownloadPackets = 16384;

// The download's local file, emptied for writing: never through a link, never a FIFO or device that could hold
// the download for ever, only a regular file; a new one is private to the user (0600).
FILE *openDownloadFile(const std::string &path)
{
    const int fd = zorvex::openNoFollowAt(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600).fd;
    if (fd < 0)
        return nullptr;
    FILE *out = ::fdopen(fd, "wb");
    if (!out)
        ::close(fd);
    return out;
}

} // namespace

int USBSendRecvDataLoop(int vid, int pid, QString port, int *totalReceived, const std::string &localPath,
                        const std::string &remotePath)
{
    const char *fnName = __FUNCTION__;
    Session s;
    if (const int begun = beginExchange(s, fnName, vid, pid); begun != USB_OK)
        return begun;
    FILE *out = openDownloadFile(localPath);
    if (!out) {
        XLOG("*** Failed to open file: %s \n", localPath.c_str());
        libusb_exit(nullptr);
        return USB_ERR_FILE;
    }

    int result = USB_OK;
    int code = 0;
    bool logName = false;
    do {
        result = openPrinter(s, fnName, port, false, &code, &logName);
        if (result != USB_OK)
            break;

        DOV::CCmd cmd(c_nDownloadFrameCapacity);
        cmd.GenerateCmd(7, 0, 13, 1); // read a file block
        cmd.SetCmdProtocolType(c_ucFileProtocol);
        cmd.SetCmdPathLength(remotePath);
        cmd.SetCmdPath(remotePath);
        cmd.SetCmdLength();
        cmd.SetCmdCRC();
        int sent = 0;
        int rv = bulkTransfer(s.handle, s.key.bOutEndpointAddress, cmd.m_pBuffer, int(cmd.m_nLength), &sent,
                              c_uSendTimeoutMs);
        if (rv == LIBUSB_ERROR_INTERRUPTED) {
            result = USB_ERR_CANCELLED;
            break;
        }
        if (rv < 0 || sent < int(cmd.m_nLength)) {
            XLOG("*** libusb_bulk_transfer failed!\n");
            result = USB_ERR_SEND, code = rv, logName = rv < 0;
            break;
        }

        // Each packet goes to the file as soon as it arrives, through one buffer: the file is never held whole.
        std::vector<unsigned char> buf(c_iDownloadBufferSize);
        int total = 0;
        int packets = 0;
        for (;;) {
            if (packets == c_iMaxDownloadPackets) {
                XLOG("*** no last packet after %d packets! \n", packets);
                result = USB_ERR_RECV;
                break;
            }
            ++packets;
            int t = 0;
            rv = bulkTransfer(s.handle, s.key.bInEndpointAddress, buf.data(), c_iDownloadBufferSize, &t,
                              c_uRecvTimeout3sMs);
            if (rv == LIBUSB_ERROR_INTERRUPTED) {
                result = USB_ERR_CANCELLED;
                break;
            }
            if (rv < 0) {
                XLOG("*** libusb_bulk_transfer failed!\n");
                result = USB_ERR_RECV, code = rv, logName = true;
                break;
            }
            total += t;
            if (t > c_iPacketDataOffset) {
                const int dataLen = buf[c_iPacketLengthOffset] | buf[c_iPacketLengthOffset + 1] << 8;
                if (dataLen > t - c_iPacketDataOffset) {
                    // The packet claims bytes that never came: fail rather than write what is not there.
                    XLOG("*** packet data length %d exceeds the %d bytes received! \n", dataLen,
                         t - c_iPacketDataOffset);
                    result = USB_ERR_RECV;
                    break;
                }
                if (std::fwrite(buf.data() + c_iPacketDataOffset, 1, size_t(dataLen), out) != size_t(dataLen)) {
                    XLOG("*** Failed to write file: %s \n", localPath.c_str());
                    result = USB_ERR_FILE;
                    break;
                }
            }
            if (t > c_iPacketTypeOffset && buf[c_iPacketTypeOffset] == c_ucLastPacket) {
                XLOG("*** Last packet received. Total received size = %d \n", total);
                break;
            }
        }
        *totalReceived = total;
    } while (false);

    if (std::fclose(out) != 0 && result == USB_OK) {
        XLOG("*** Failed to write file: %s \n", localPath.c_str());
        result = USB_ERR_FILE;
    }
    return endExchange(s, fnName, result, logName, code, "*** error =%s \n");
}
