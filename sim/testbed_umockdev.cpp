// Serves sim::Printer models to the real libusb: each printer is a device node of a umockdev testbed whose
// usbdevfs ioctls are answered here, on umockdev's worker thread.
#include <umockdev.h>

#include "sim/testbed.h"

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace sim {

namespace {

// Bus number of every simulated printer; it appears in the node path /dev/bus/usb/001/NNN, in the
// sysfs port name "1-N" and in the BUSNUM property.
constexpr int c_busNumber = 1;
constexpr int c_firstDevnum = 2; // 1 is the root hub
// takeDevnum wraps back to c_firstDevnum after this number.
constexpr int c_lastDevnum = 127;
// Used with devnum - 1 as the minor in the "dev" attribute, so device number 2 gets "189:1".
constexpr int c_usbDeviceMajor = 189;
constexpr guint c_idleReapDelayMs = 1; // throttles libusb's busy polling of the (always ready) node file
// No bulk continuation: libusb then submits each bulk transfer as one URB of its full length, so one IN transfer
// of the printer is one URB (split URBs would each take a transfer of their own).
constexpr uint32_t c_capabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
constexpr const char *c_kernelDriver = "usblp"; // the system's printer driver
constexpr const char *c_usbfsDriver = "usbfs";  // what GETDRIVER reports for an interface claimed by a program

// Standard requests of endpoint 0.
constexpr uint8_t c_reqGetDescriptor = 6;
constexpr uint8_t c_descTypeDevice = 1;
constexpr uint8_t c_descTypeConfig = 2;
constexpr uint8_t c_descTypeString = 3;
constexpr uint8_t c_stringManufacturer = 1;
constexpr uint8_t c_stringProduct = 2;
constexpr uint8_t c_stringSerial = 3;
constexpr uint16_t c_langEnglishUs = 0x0409;
// A control URB's buffer starts with the 8-byte setup packet; the data stage is read and written
// after it.
constexpr size_t c_setupPacket = 8;

// One submitted URB, kept until the program reaps it; status and actual are written into the
// program's usbdevfs_urb only at reap time.
struct Urb
{
    UMockdevIoctlData *urb = nullptr; // the client's usbdevfs_urb
    UMockdevIoctlData *buf = nullptr; // its buffer
    // 0 or a negative errno, as in OutResult and InResult.
    int status = 0;
    int actual = 0;
};

// Transfer state of one open file of the device node. done is reaped in FIFO order; pending holds
// IN URBs that got no answer and leave it only through DISCARDURB or cleanup.
struct Client
{
    std::deque<Urb> done;
    std::vector<Urb> pending;
    // Consecutive reaps that found nothing; reset whenever a URB is reaped.
    int idleReaps = 0;
};

// Drops both references and nulls the pointers, so a second call on the same Urb does nothing.
void releaseUrb(Urb &u)
{
    if (u.buf)
        umockdev_ioctl_data_unref(u.buf);
    if (u.urb)
        umockdev_ioctl_data_unref(u.urb);
    u.buf = u.urb = nullptr;
}

// Builds a string descriptor as UTF-16LE with a zero high byte per char, so only ASCII text comes
// out right; "SER1" gives 10 bytes: 10, 3, 'S', 0, 'E', 0, ...
Bytes stringDescriptor(const std::string &text)
{
    Bytes d{uint8_t(2 + 2 * text.size()), c_descTypeString};
    for (char c : text) {
        d.push_back(uint8_t(c));
        d.push_back(0);
    }
    return d;
}

} // namespace

// One plugged-in printer, owned by Impl::devices. The ioctl handler's signals carry a raw pointer
// to it, so unplug detaches the handler before the object is erased. mutex serializes ioctls and
// unplug's cleanup of clients.
struct UsbDevice
{
    Testbed::Impl *owner = nullptr;
    std::unique_ptr<Printer> printer;
    std::string sysPath;
    std::string devNode;
    std::string nodeFile; // the node inside the testbed root
    int devnum = 0;
    // Holds a reference released in unplug.
    UMockdevIoctlBase *handler = nullptr;
    std::mutex mutex;
    // Entries are created on a client's first ioctl and erased when the client vanishes or the
    // printer is unplugged.
    std::map<UMockdevIoctlClient *, Client> clients;
};

struct Testbed::Impl
{
    UMockdevTestbed *tb = nullptr;
    // Testbed root directory; node paths are appended to it to reach the real files behind the
    // fake /dev.
    std::string root;
    std::vector<std::unique_ptr<UsbDevice>> devices;
    int nextDevnum = c_firstDevnum;

    // Device numbers go round 2..127 like a real bus, skipping those in use.
    int takeDevnum()
    {
        for (;;) {
            const int n = nextDevnum;
            // Advances before checking, so a freed number is not reused at once; from 127 the next
            // candidate is 2.
            nextDevnum = nextDevnum >= c_lastDevnum ? c_firstDevnum : nextDevnum + 1;
            bool used = false;
            for (const auto &dev : devices)
                used = used || dev->devnum == n;
            if (!used)
                return n;
        }
    }
};

namespace {

// Answers a control transfer on endpoint 0: only GET_DESCRIPTOR is served, anything else stalls.
void controlTransfer(UsbDevice &dev, usbdevfs_urb &urb, UMockdevIoctlData *buf, Urb &done)
{
    // Without room for the setup packet there is nothing to decode, so the transfer stalls.
    if (!buf || buf->data_len < int(c_setupPacket)) {
        done.status = -EPIPE;
        return;
    }
    const uint8_t *setup = buf->data;
    // Setup layout: bRequest at 1, wValue low byte (descriptor index) at 2, high byte (descriptor
    // type) at 3, wLength little-endian at 6..7.
    const uint8_t request = setup[1];
    const uint8_t index = setup[2];
    const uint8_t type = setup[3];
    const size_t wLength = size_t(setup[6] | setup[7] << 8);
    Printer &p = *dev.printer;
    Bytes reply;
    bool ok = request == c_reqGetDescriptor;
    if (ok && type == c_descTypeDevice) {
        const Bytes all = usbDescriptors(p.vendorId(), p.productId(), p.shape());
        // The first 18 bytes of usbDescriptors are the device descriptor; the rest is the
        // configuration descriptor.
        reply.assign(all.begin(), all.begin() + 18);
    } else if (ok && type == c_descTypeConfig) {
        const Bytes all = usbDescriptors(p.vendorId(), p.productId(), p.shape());
        reply.assign(all.begin() + 18, all.end());
    } else if (ok && type == c_descTypeString) {
        std::string serial;
        // String index 0 is the language list, holding one language ID, low byte first.
        if (index == 0)
            reply = {4, c_descTypeString, uint8_t(c_langEnglishUs), uint8_t(c_langEnglishUs >> 8)};
        else if (index == c_stringManufacturer)
            reply = stringDescriptor("Zorvex");
        else if (index == c_stringProduct)
            reply = stringDescriptor("Printer");
        else if (index == c_stringSerial && p.hostReadSerial(serial)) {
            reply = stringDescriptor(serial);
            // The node disappears once the search has read the serial: the next open fails.
            if (p.faults().goneAfterSerialRead)
                ::unlink(dev.nodeFile.c_str());
        } else
            ok = false;
    } else {
        ok = false;
    }
    if (!ok) {
        done.status = -EPIPE;
        return;
    }
    // Bytes the data stage may take: the smaller of wLength and the URB buffer past the setup
    // packet. Example: wLength 255, buffer_length 263 and a 10-byte reply give n = 10.
    const size_t room = std::min(wLength, size_t(std::max(0, urb.buffer_length)) - c_setupPacket);
    const size_t n = std::min({reply.size(), room, size_t(buf->data_len) - c_setupPacket});
    std::memcpy(buf->data + c_setupPacket, reply.data(), n);
    // actual counts only data-stage bytes, not the setup packet.
    done.actual = int(n);
}

// Copies as much of the answer as fits in the resolved buffer and passes the printer's status
// (e.g. -EOVERFLOW) through as the URB status.
void finishBulkIn(const InResult &r, UMockdevIoctlData *buf, Urb &u)
{
    const size_t n = std::min(r.data.size(), size_t(buf ? buf->data_len : 0));
    if (n)
        std::memcpy(buf->data, r.data.data(), n);
    u.actual = int(n);
    u.status = r.status;
}

// SUBMITURB: control and bulk transfers complete at once (or stay pending for a silent printer).
void submitUrb(UsbDevice &dev, Client &c, UMockdevIoctlClient *client, UMockdevIoctlData *arg)
{
    // A vanished printer rejects the submit itself with ENODEV instead of completing a URB with an
    // error status.
    if (dev.printer->vanished()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    GError *err = nullptr;
    // Resolves the program's usbdevfs_urb; its buffer pointer is then resolved relative to it, at
    // offsetof(buffer).
    UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &err);
    if (!urbData) {
        g_clear_error(&err);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    usbdevfs_urb urb;
    std::memcpy(&urb, urbData->data, sizeof urb);
    UMockdevIoctlData *buf = nullptr;
    if (urb.buffer_length > 0) {
        buf = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer), gsize(urb.buffer_length), &err);
        if (!buf) {
            g_clear_error(&err);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
    }
    Urb u;
    u.urb = urbData; // resolve hands out a reference of our own, dropped once the URB is reaped
    u.buf = buf;
    Printer &p = *dev.printer;
    if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
        controlTransfer(dev, urb, buf, u);
    } else if (urb.type == USBDEVFS_URB_TYPE_BULK && !(urb.endpoint & 0x80)) {
        const OutResult r = p.hostOut(buf ? buf->data : nullptr, buf ? size_t(buf->data_len) : 0);
        // A gone device fails the ioctl itself; other results (stall, short write) become URB
        // status and length.
        if (r.status == -ENODEV) {
            releaseUrb(u);
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        u.status = r.status;
        u.actual = int(r.accepted);
    } else if (urb.type == USBDEVFS_URB_TYPE_BULK) {
        const InResult r = p.hostIn(size_t(std::max(0, urb.buffer_length)));
        // No answer yet: the submit succeeds but the URB waits in pending and is not reaped until
        // it is discarded.
        if (r.state == InResult::State::Pending) {
            c.pending.push_back(u);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
        if (r.status == -ENODEV) {
            releaseUrb(u);
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        finishBulkIn(r, buf, u);
    } else {
        // Interrupt, isochronous and other URB types are refused with EINVAL.
        releaseUrb(u);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    // Every finished transfer is queued for REAPURBNDELAY; the submit ioctl itself always succeeds
    // here.
    c.done.push_back(u);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Holds a reference on the client so it outlives the delay until completeIdleReap runs.
struct DeferredReap
{
    UMockdevIoctlClient *client;
};

// Completes a delayed idle reap with EAGAIN even if a URB finished meanwhile, drops the client
// reference and fires only once.
gboolean completeIdleReap(gpointer data)
{
    auto *d = static_cast<DeferredReap *>(data);
    umockdev_ioctl_client_complete(d->client, -1, EAGAIN);
    g_object_unref(d->client);
    delete d;
    return G_SOURCE_REMOVE;
}

// argPtr points to a pointer-sized slot that receives the program's address of the reaped URB.
void reapUrb(Client &c, UMockdevIoctlClient *client, UMockdevIoctlData *argPtr)
{
    if (c.done.empty()) {
        // The node file always polls ready, so libusb asks again at once; every second idle answer waits a
        // millisecond so that a pending transfer does not spin a core.
        if (++c.idleReaps < 2) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return;
        }
        c.idleReaps = 0;
        // Every second idle reap is answered from a 1 ms timeout on the calling thread's default
        // main context instead of at once.
        auto *d = new DeferredReap{UMOCKDEV_IOCTL_CLIENT(g_object_ref(client))};
        GSource *src = g_timeout_source_new(c_idleReapDelayMs);
        g_source_set_callback(src, completeIdleReap, d, nullptr);
        g_source_attach(src, g_main_context_get_thread_default());
        g_source_unref(src);
        return;
    }
    c.idleReaps = 0;
    Urb u = c.done.front();
    c.done.pop_front();
    // Status and length go into the resolved copy of the program's usbdevfs_urb before its address
    // is handed back.
    auto *urb = reinterpret_cast<usbdevfs_urb *>(u.urb->data);
    urb->status = u.status;
    urb->actual_length = u.actual;
    GError *err = nullptr;
    UMockdevIoctlData *slot = umockdev_ioctl_data_resolve(argPtr, 0, sizeof(void *), &err);
    if (!slot) {
        g_clear_error(&err);
        // On failure the URB returns to the front so the reap order is kept for the next attempt.
        c.done.push_front(u);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // Writes the program's own address of the URB data into the slot, which is what libusb
    // compares against its submitted URBs.
    umockdev_ioctl_data_set_ptr(slot, 0, u.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    umockdev_ioctl_data_unref(slot);
    // Both references are dropped only after the completion.
    releaseUrb(u);
}

// The ioctl argument is the URB's address itself, matched against client_addr. Only pending URBs
// can be discarded; a done or unknown URB gives EINVAL. A discarded URB is queued as done with
// -ENOENT so the next reap reports it cancelled.
void discardUrb(Client &c, UMockdevIoctlClient *client, UMockdevIoctlData *arg)
{
    unsigned long addr = 0;
    std::memcpy(&addr, arg->data, std::min(sizeof addr, size_t(arg->data_len)));
    for (auto it = c.pending.begin(); it != c.pending.end(); ++it) {
        if (it->urb->client_addr == addr) {
            Urb u = *it;
            c.pending.erase(it);
            u.status = -ENOENT;
            u.actual = 0;
            c.done.push_back(u);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

// Turns 0 or -errno into an ioctl result: success, or -1 with the positive errno.
void completeWith(UMockdevIoctlClient *client, int negErrno)
{
    if (negErrno == 0)
        umockdev_ioctl_client_complete(client, 0, 0);
    else
        umockdev_ioctl_client_complete(client, -1, -negErrno);
}

// Runs every usbdevfs ioctl of this device under dev.mutex. Each branch completes the client
// before returning TRUE, so no request is left unanswered.
gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user)
{
    auto &dev = *static_cast<UsbDevice *>(user);
    std::lock_guard<std::mutex> lock(dev.mutex);
    Client &c = dev.clients[client];
    Printer &p = *dev.printer;
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *argPtr = umockdev_ioctl_client_get_arg(client);
    // The argument of a usbdevfs ioctl is a pointer into the program's memory. The resolved data is ours to
    // drop once the ioctl is completed (when this function returns).
    struct Held
    {
        UMockdevIoctlData *data = nullptr;
        ~Held()
        {
            if (data)
                umockdev_ioctl_data_unref(data);
        }
    } held;
    // A failed resolve returns null and each caller answers EFAULT.
    auto argOf = [argPtr, &held](size_t size) -> UMockdevIoctlData * {
        GError *err = nullptr;
        held.data = umockdev_ioctl_data_resolve(argPtr, 0, size, &err);
        g_clear_error(&err);
        return held.data;
    };

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        const uint32_t caps = c_capabilities;
        UMockdevIoctlData *arg = argOf(sizeof caps);
        if (!arg) {
            completeWith(client, -EFAULT);
            return TRUE;
        }
        std::memcpy(arg->data, &caps, sizeof caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_GETDRIVER: {
        UMockdevIoctlData *arg = argOf(sizeof(usbdevfs_getdriver));
        if (!arg) {
            completeWith(client, -EFAULT);
            return TRUE;
        }
        auto *gd = reinterpret_cast<usbdevfs_getdriver *>(arg->data);
        // A program's claim is reported ahead of the kernel driver; with neither, ENODATA is
        // returned. The interface number in the request is not looked at, so all interfaces share
        // this state.
        const char *name = p.claimed() ? c_usbfsDriver : (p.driverBound() ? c_kernelDriver : nullptr);
        if (p.vanished()) {
            completeWith(client, -ENODEV);
        } else if (!name) {
            completeWith(client, -ENODATA);
        } else {
            std::strncpy(gd->driver, name, sizeof gd->driver - 1);
            umockdev_ioctl_client_complete(client, 0, 0);
        }
        return TRUE;
    }
    case USBDEVFS_IOCTL: {
        UMockdevIoctlData *arg = argOf(sizeof(usbdevfs_ioctl));
        if (!arg) {
            completeWith(client, -EFAULT);
            return TRUE;
        }
        const auto *io = reinterpret_cast<const usbdevfs_ioctl *>(arg->data);
        // Only the wrapped DISCONNECT and CONNECT codes are served, as driver detach and attach;
        // their interface number is ignored.
        if (io->ioctl_code == int(USBDEVFS_DISCONNECT))
            completeWith(client, p.hostDetachDriver());
        else if (io->ioctl_code == int(USBDEVFS_CONNECT))
            completeWith(client, p.hostAttachDriver());
        else
            completeWith(client, -ENOTTY);
        return TRUE;
    }
    case USBDEVFS_DISCONNECT_CLAIM: {
        // Detaches only when the kernel driver is bound; a failed detach returns its error without
        // trying the claim.
        int rc = p.driverBound() ? p.hostDetachDriver() : 0;
        if (rc == 0)
            rc = p.hostClaim();
        completeWith(client, rc);
        return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE:
        completeWith(client, p.hostClaim());
        return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
        completeWith(client, p.hostRelease());
        return TRUE;
    case USBDEVFS_SUBMITURB:
        submitUrb(dev, c, client, argPtr);
        return TRUE;
    case USBDEVFS_REAPURBNDELAY:
        reapUrb(c, client, argPtr);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        discardUrb(c, client, argPtr);
        return TRUE;
    // Clearing a halt or resetting an endpoint changes no state and only fails once the printer
    // has vanished.
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        completeWith(client, p.vanished() ? -ENODEV : 0);
        return TRUE;
    default:
        completeWith(client, -ENOTTY);
        return TRUE;
    }
}

// The program closed its file: drop its transfers; the kernel releases what it had claimed.
void onClientVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user)
{
    // Releases every URB the client still held, done or pending, then tells the printer the device
    // was closed.
    auto &dev = *static_cast<UsbDevice *>(user);
    std::lock_guard<std::mutex> lock(dev.mutex);
    auto it = dev.clients.find(client);
    if (it == dev.clients.end())
        return;
    for (Urb &u : it->second.done)
        releaseUrb(u);
    for (Urb &u : it->second.pending)
        releaseUrb(u);
    dev.clients.erase(it);
    dev.printer->hostClosed();
}

// Lowercase hex for umockdev's "H:" line, e.g. {0x12, 0x01} gives "1201".
std::string hex(const Bytes &b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

} // namespace

Testbed::Testbed() : d(new Impl)
{
    d->tb = umockdev_testbed_new();
    gchar *root = umockdev_testbed_get_root_dir(d->tb);
    // The root path is copied before the GLib string is freed.
    d->root = root;
    g_free(root);
}

Testbed::~Testbed()
{
    // Devices are unplugged while the testbed still exists, so their handlers can be detached from
    // it.
    unplugAll();
    g_object_unref(d->tb);
}

bool Testbed::preloadActive()
{
    // Detection only looks for the preload library's name in LD_PRELOAD.
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev-preload");
}

Printer &Testbed::attach(uint16_t vid, uint16_t pid, const std::string &serial, const UsbShape &shape)
{
    auto dev = std::make_unique<UsbDevice>();
    dev->owner = d.get();
    dev->printer = std::make_unique<Printer>(vid, pid, serial, shape);
    // The number is taken before the device joins devices, and it counts as in use from then on.
    const int devnum = d->takeDevnum();
    char node[64];
    // Device number 2 gives "/dev/bus/usb/001/002".
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", c_busNumber, devnum);
    dev->devNode = node;
    dev->devnum = devnum;
    dev->nodeFile = d->root + node;
    const std::string port = std::to_string(c_busNumber) + "-" + std::to_string(devnum);
    dev->sysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + port;
    // umockdev record: P is the sysfs path without /sys, N the node relative to /dev (node + 5
    // skips "/dev/"), E udev properties, A attributes whose escaped "\n" ends each value with a
    // newline, H the binary descriptors attribute in hex.
    const std::string desc = "P: /devices/pci0000:00/0000:00:14.0/usb1/" + port + "\n" + "N: " + std::string(node + 5) +
                             "\n" + "E: DEVNAME=" + node + "\n" + "E: DEVTYPE=usb_device\n" + "E: SUBSYSTEM=usb\n" +
                             "E: BUSNUM=" + std::to_string(c_busNumber) + "\n" + "E: DEVNUM=" + std::to_string(devnum) +
                             "\n" + "A: busnum=" + std::to_string(c_busNumber) + "\\n\n" +
                             "A: devnum=" + std::to_string(devnum) + "\\n\n" +
                             "A: dev=" + std::to_string(c_usbDeviceMajor) + ":" + std::to_string(devnum - 1) + "\\n\n" +
                             "A: speed=480\\n\n" + "A: bConfigurationValue=1\\n\n" + "A: serial=" + serial + "\\n\n" +
                             "H: descriptors=" + hex(usbDescriptors(vid, pid, shape)) + "\n";
    GError *err = nullptr;
    // On failure the UsbDevice is not yet in devices, so its unique_ptr frees it when the
    // exception leaves.
    if (!umockdev_testbed_add_from_string(d->tb, desc.c_str(), &err)) {
        const std::string msg = err ? err->message : "unknown error";
        g_clear_error(&err);
        throw std::runtime_error("umockdev: cannot add device: " + msg);
    }
    dev->handler = umockdev_ioctl_base_new();
    // The signals get the raw UsbDevice pointer; it stays valid after the move below because only
    // the unique_ptr moves, not the object.
    g_signal_connect(dev->handler, "handle-ioctl", G_CALLBACK(onIoctl), dev.get());
    g_signal_connect(dev->handler, "client-vanished", G_CALLBACK(onClientVanished), dev.get());
    if (!umockdev_testbed_attach_ioctl(d->tb, node, dev->handler, &err)) {
        const std::string msg = err ? err->message : "unknown error";
        g_clear_error(&err);
        throw std::runtime_error("umockdev: cannot attach ioctl handler: " + msg);
    }
    // The reference is taken before the move; the Printer lives until this device is unplugged.
    Printer &p = *dev->printer;
    d->devices.push_back(std::move(dev));
    return p;
}

void Testbed::unplug(Printer &printer)
{
    auto it = std::find_if(d->devices.begin(), d->devices.end(),
                           [&](const std::unique_ptr<UsbDevice> &x) { return x->printer.get() == &printer; });
    // A printer not attached to this testbed is ignored.
    if (it == d->devices.end())
        return;
    UsbDevice &dev = **it;
    // The handler is detached and the device removed before the clients' URB references are
    // dropped, then the handler itself is released.
    umockdev_testbed_detach_ioctl(d->tb, dev.devNode.c_str(), nullptr);
    umockdev_testbed_remove_device(d->tb, dev.sysPath.c_str());
    {
        std::lock_guard<std::mutex> lock(dev.mutex);
        for (auto &c : dev.clients) {
            for (Urb &u : c.second.done)
                releaseUrb(u);
            for (Urb &u : c.second.pending)
                releaseUrb(u);
        }
        dev.clients.clear();
    }
    g_object_unref(dev.handler);
    d->devices.erase(it);
}

void Testbed::unplugAll()
{
    // Takes devices from the back, so each unplug erases the last element.
    while (!d->devices.empty())
        unplug(*d->devices.back()->printer);
}

// Raw pointers owned by the testbed, valid until their printer is unplugged.
std::vector<Printer *> Testbed::printers() const
{
    std::vector<Printer *> out;
    for (const auto &dev : d->devices)
        out.push_back(dev->printer.get());
    return out;
}

} // namespace sim
