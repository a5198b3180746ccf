#pragma once

#include <QString>

#include <libusb-1.0/libusb.h>

#include <string>

// Result of a USB exchange.
enum enLibUSBError
{
    USB_OK = 0,
    USB_ERR_INIT = -1,       // the USB library could not be initialised
    USB_ERR_DEVICE = -2,     // no matching printer, or its list or descriptor could not be read
    USB_ERR_ENDPOINT = -3,   // no printer-class interface with bulk IN and OUT endpoints
    USB_ERR_OPEN = -4,       // the device could not be opened
    USB_ERR_CLAIM = -5,      // the interface could not be claimed, even after detaching the kernel driver
    USB_ERR_SEND = -6,       // the request write failed or was short
    USB_ERR_RECV = -7,       // the answer read failed or timed out
    USB_ERR_FILE = -9,       // the local file of a download could not be opened
    USB_ERR_CANCELLED = -10, // the thread's cancel token (core/cancel.h) was cancelled: the exchange stopped
};

// Search key and state of one exchange.
struct userDevice
{
    uint16_t idVendor;
    uint16_t idProduct;
    uint8_t bInterfaceClass;
    uint8_t bInterfaceSubClass;
    uint8_t bmAttributes;
    libusb_device *dev;
    libusb_device **devs;
    uint8_t bInEndpointAddress;
    uint8_t bOutEndpointAddress;
    uint8_t bInterfaceNumber;
};

int init_libusb();
int get_device_descriptor(libusb_device_descriptor *desc, userDevice *dev, QString port);
int get_device_endpoint(libusb_device_descriptor *desc, userDevice *dev);
bool match_with_endpoint(const libusb_interface_descriptor *alt, userDevice *dev);

// One request and one answer. buf holds size bytes; *transferred receives the answer's length.
// Returns an enLibUSBError value. Under a zorvex::CancelScope an exchange (and a download) stops within a few
// tens of milliseconds of a cancel, the transfer in flight abandoned (USB_ERR_CANCELLED), and no transfer waits
// beyond the scope's deadline (a receive or send failure, as at the exchange's own time-out).
int USBSendRecvData(int vid, int pid, QString port, unsigned char *data, int len, unsigned char *buf, int size,
                    int *transferred);
// As USBSendRecvData with a 3 s answer time-out; logs the request (password bytes masked).
int USBSendRecvData_3s(int vid, int pid, QString port, unsigned char *data, int len, unsigned char *buf, int size,
                       int *transferred);
// As USBSendRecvData for a DOV answer sent as several blocks of at most 255 bytes: block k lands at 256 * k.
int USBSendRecvData_LXWIFI(int vid, int pid, QString port, unsigned char *data, int len, unsigned char *buf, int size,
                           int *transferred);

// Whether the printer is on the bus: a device with these IDs whose serial matches the one in port. Nothing is
// claimed or sent. USB_OK when found, USB_ERR_INIT, or USB_ERR_DEVICE (also when the device could not be opened
// to read its serial; msg::t_bUsbAccessDenied then tells whether access was refused).
int USBFindPrinter(int vid, int pid, const QString &port);

// Downloads remotePath from the printer into localPath. *totalReceived gets the bytes of all answer frames.
int USBSendRecvDataLoop(int vid, int pid, QString port, int *totalReceived, const std::string &localPath,
                        const std::string &remotePath);
