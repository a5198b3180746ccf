#pragma once

#include "sim/frames.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

// One simulated printer: USB identity and shape, switchable faults, an in-memory file store, per-feature state,
// and the request -> answer logic (command handlers, see sim/commands.h). No USB in here: an adapter feeds it
// the bytes of each OUT transfer and takes IN transfers from it.
namespace sim {

// What one request makes the printer send: IN transfers in order. When they run out, `more` (if set) is asked
// for the next one, so a long download is produced packet by packet instead of held in memory.
struct Answer
{
    enum class Kind
    {
        None,
        Dov,
        Legacy,
        Download,
        Raw
    };
    Kind kind = Kind::None;
    std::deque<Bytes> transfers;
    std::function<bool(Bytes &next)> more; // false: nothing follows

    static Answer none() { return {}; }
    static Answer raw(Bytes bytes);
    static Answer dov(const Bytes &request, uint8_t ret, const Bytes &data = {});
    static Answer legacy(const Bytes &body);
};

// Switchable faults. Change them between exchanges (the adapter reads them on its own thread).
struct Faults
{
    bool refuseClaim = false;      // every claim fails (EBUSY), also after detaching the kernel driver: -5
    bool refuseDetach = false;     // detaching the kernel driver fails
    bool unreadableSerial = false; // reading the serial string descriptor stalls
    // The device node disappears right after the device search read the serial, so the search finds the
    // printer but the exchange cannot open it (USB only; unplug the printer afterwards).
    bool goneAfterSerialRead = false;

    enum class Write
    {
        Ok,
        Fail,
        Short
    };
    Write write = Write::Ok; // Fail: the OUT transfer stalls; Short: only half of it is taken

    enum class Reply
    {
        Ok,
        Fail,
        Never,
        Silent
    };
    // Fail: the first IN transfer stalls. Never: the answer never comes; the pending IN transfer is ended at
    // once with a bus error rather than left to its time-out. Silent: the IN transfer is left pending until
    // libusb's own time-out really runs out (only for a deliberate time-out test with a short time-out); with
    // cutAfterTransfers the answer's first transfers come and the rest stays pending that way.
    Reply reply = Reply::Ok;

    // From that transfer on the device is gone (ENODEV) until it is replugged. AtCut: when the answer is cut
    // (cutAfterTransfers), the device vanishes instead of falling silent.
    enum class Vanish
    {
        No,
        OnOut,
        OnIn,
        AtCut
    };
    Vanish vanish = Vanish::No;

    // > 0: the printer takes this long (real time) before the first IN transfer of each answer, as a busy
    // printer does; the host's read waits meanwhile (USB and UDP alike).
    int answerDelayMs = 0;
    int cutAfterTransfers = -1;   // >= 0: after that many IN transfers of an answer the rest never comes
    bool badCrc = false;          // DOV answers (and download packets) carry a wrong CRC
    bool badSerial = false;       // DOV answers echo a wrong serial
    bool oversizedLength = false; // length fields claim more bytes than are sent (DOV 16-17, download 29-30)
};

// USB descriptors of the printer. The default is one printer-class interface with bulk OUT 0x01 and IN 0x81.
struct UsbEndpoint
{
    uint8_t address;        // bit 7 set: IN
    uint8_t attributes = 2; // low two bits: transfer type (2 = bulk, 3 = interrupt)
};
struct UsbInterface
{
    uint8_t interfaceClass = 7; // 7 = printer
    uint8_t subClass = 1;
    uint8_t protocol = 2;
    std::vector<UsbEndpoint> endpoints{{0x01}, {0x81}};
};
struct UsbShape
{
    std::vector<UsbInterface> interfaces{UsbInterface{}};
};

// Device descriptor followed by the full configuration descriptor, as sysfs "descriptors" holds them.
Bytes usbDescriptors(uint16_t vid, uint16_t pid, const UsbShape &shape);

// Result of a host transfer, in usbdevfs terms: status 0 or a negative errno value.
struct OutResult
{
    int status = 0;
    size_t accepted = 0;
};
struct InResult
{
    enum class State
    {
        Done,
        Pending
    };
    State state = State::Done;
    int status = 0; // 0, -EPIPE (stall), -ETIME (bus error), -ENODEV, -EOVERFLOW (answer larger than the read)
    Bytes data;
};

// In-memory files the printer can send with the download command. A file is stored bytes or generated on
// demand (size plus a function giving byte i), so a large download needs no memory in the test process.
struct SimFile
{
    Bytes bytes;
    size_t size = 0;
    std::function<uint8_t(size_t)> generate;
};

class Printer
{
public:
    Printer(uint16_t vid, uint16_t pid, std::string serial, UsbShape shape = {});
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;

    uint16_t vendorId() const { return m_vid; }
    uint16_t productId() const { return m_pid; }
    const std::string &serial() const { return m_serial; }
    const UsbShape &shape() const { return m_shape; }

    // Faults and settings; change them between exchanges.
    Faults &faults() { return m_faults; }
    void clearFaults();
    // Bytes of file data per download packet (1 .. c_dlMaxData).
    void setDownloadChunk(size_t bytes);
    size_t downloadChunk() const;

    // File store of the download command.
    void putFile(const std::string &path, Bytes contents);
    void putGeneratedFile(const std::string &path, size_t size, std::function<uint8_t(size_t)> byteAt);
    void removeFile(const std::string &path);
    std::shared_ptr<const SimFile> file(const std::string &path) const;

    // Per-feature state, created on first use: a command file defines its own struct and reaches it with
    // printer.state<NetState>(); a test sets it up the same way before the exchange.
    template <class T> T &state()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto &slot = m_states[std::type_index(typeid(T))];
        if (!slot)
            slot = std::shared_ptr<void>(new T(), [](void *p) { delete static_cast<T *>(p); });
        return *static_cast<T *>(slot.get());
    }

    // Answers every request with fn instead of the command handlers while set (nullptr: handlers again), for
    // answers no handler would give, e.g. hand-made malformed packets.
    void answerWith(std::function<Answer(const Bytes &request)> fn);

    // Every OUT transfer the printer took, in order.
    std::vector<Bytes> requests() const;
    Bytes lastRequest() const;
    void clearRequests();

    // Kernel printer driver binding, as the host sees it. It starts bound, so an exchange must detach it
    // before claiming; a well-behaved exchange re-attaches it at its end.
    bool driverBound() const;
    void setDriverBound(bool bound);
    int detachCount() const;
    int attachCount() const;
    int claimCount() const;
    int releaseCount() const;
    bool claimed() const;
    bool vanished() const;
    // Makes a vanished device usable again and forgets a pending answer.
    void replug();

    // ---- Host side, called by an adapter (USB through umockdev, or a direct call in unit tests) ----
    // Serial string descriptor; false when it cannot be read.
    bool hostReadSerial(std::string &serial);
    int hostClaim();        // 0 or -errno
    int hostRelease();      // 0 or -errno
    int hostDetachDriver(); // 0 or -errno
    int hostAttachDriver(); // 0 or -errno
    void hostClosed();      // the program closed the device: the kernel drops its claim (not a release)
    OutResult hostOut(const uint8_t *data, size_t len);
    InResult hostIn(size_t maxLen);
    // Answer for one request without any transport (handlers plus faults applied to the bytes).
    Answer answerFor(const Bytes &request);

private:
    Bytes nextTransfer(bool &have);
    void applyFaults(Answer &answer) const;

    const uint16_t m_vid;
    const uint16_t m_pid;
    const std::string m_serial;
    const UsbShape m_shape;
    Faults m_faults;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const SimFile>> m_files;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
    std::vector<Bytes> m_requests;
    Answer m_pending;
    std::function<Answer(const Bytes &)> m_override;
    int m_sentOfAnswer = 0;
    bool m_answerFailed = false;
    size_t m_chunk = 4096;
    bool m_driverBound = true;
    bool m_claimed = false;
    bool m_vanished = false;
    int m_detaches = 0;
    int m_attaches = 0;
    int m_claims = 0;
    int m_releases = 0;
};

} // namespace sim
