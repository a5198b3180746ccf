/*
 * Models one simulated USB printer as seen by the host. Every host call takes m_mutex, and most
 * check first whether the printer has vanished. hostOut records the request and builds an Answer,
 * through either the override function or the DOV and legacy handler tables; it stores that answer
 * as pending. Each hostIn then hands out one transfer of the pending answer and applies the
 * switched-on faults: delay, failure, silence, cut, vanishing, and corruption of the first
 * transfer. The Answer factories wrap the frame builders into transfer lists, usbDescriptors
 * derives the descriptors from a UsbShape, and files are held as shared SimFile entries, either
 * stored bytes or generated on demand.
 */
#include "sim/printer.h"

#include "sim/commands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace sim {

namespace {

constexpr uint8_t c_descDevice = 1; // descriptor types
constexpr uint8_t c_descConfig = 2;
constexpr uint8_t c_descInterface = 4;
constexpr uint8_t c_descEndpoint = 5;
constexpr uint16_t c_bcdUsb = 0x0200; // USB 2.0
constexpr uint8_t c_ep0PacketSize = 64;
constexpr uint16_t c_bulkPacketSize = 512; // high-speed bulk
constexpr uint16_t c_bcdDevice = 0x0100;
constexpr uint8_t c_configSelfPowered = 0xC0;
constexpr uint8_t c_configMaxPower = 0x32; // 100 mA in 2 mA units
constexpr uint8_t c_oversizeBy = 64;       // bytes an oversized length field claims beyond the truth

// Breaks the first transfer of an answer the way the switched-on faults ask.
void spoil(Bytes &t, Answer::Kind kind, const Faults &f)
{
    // Only DOV and download answers are corrupted; legacy and raw transfers pass unchanged.
    if (kind == Answer::Kind::Dov || kind == Answer::Kind::Download) {
        if (t.size() < c_dovHeader)
            return;
        if (f.badSerial)
            t[c_dovSerialOffset] ^= 0xFF;
        if (f.oversizedLength) {
            if (kind == Answer::Kind::Dov) {
                // The big-endian length at 16 is raised by 64, so the host is told of 64 bytes
                // that never arrive.
                putBe16(t.data() + 16, uint16_t(getBe16(t.data() + 16) + c_oversizeBy));
            } else if (t.size() > c_dlLengthOffset + 1) {
                // The download length at 29-30 is little-endian and wraps within 16 bits after the
                // 64 is added.
                const unsigned len = unsigned(t[c_dlLengthOffset] | t[c_dlLengthOffset + 1] << 8) + c_oversizeBy;
                t[c_dlLengthOffset] = uint8_t(len);
                t[c_dlLengthOffset + 1] = uint8_t(len >> 8);
            }
        }
        // The block is resealed so the CRC matches the altered fields, and badSerial or
        // oversizedLength show up as those faults rather than as CRC errors; for DOV the CRC span
        // stops at 255 bytes.
        dovSealBlock(t.data(), std::min(t.size(), kind == Answer::Kind::Dov ? c_dovBlockMax : t.size()));
        // badCrc flips a CRC byte after sealing, so the CRC is wrong whatever else was changed.
        if (f.badCrc)
            t[4] ^= 0xFF;
    }
}

} // namespace

Answer Answer::raw(Bytes bytes)
{
    Answer a;
    a.kind = Kind::Raw;
    a.transfers.push_back(std::move(bytes));
    return a;
}

Answer Answer::dov(const Bytes &request, uint8_t ret, const Bytes &data)
{
    Answer a;
    a.kind = Kind::Dov;
    for (auto &b : dovAnswer(request, ret, data))
        a.transfers.push_back(std::move(b));
    // The host keeps reading after a block of exactly 255 bytes; an empty transfer tells it the answer ended.
    if (a.transfers.back().size() == c_dovBlockMax)
        a.transfers.emplace_back();
    return a;
}

Answer Answer::legacy(const Bytes &body)
{
    Answer a;
    a.kind = Kind::Legacy;
    a.transfers.push_back(legacyAnswer(body));
    return a;
}

Bytes usbDescriptors(uint16_t vid, uint16_t pid, const UsbShape &shape)
{
    // Device descriptor with class, subclass and protocol zero; string indices 1, 2 and 3 name
    // manufacturer, product and serial.
    Bytes d = {18,
               c_descDevice,
               uint8_t(c_bcdUsb),
               uint8_t(c_bcdUsb >> 8),
               0,
               0,
               0,
               c_ep0PacketSize,
               uint8_t(vid),
               uint8_t(vid >> 8),
               uint8_t(pid),
               uint8_t(pid >> 8),
               uint8_t(c_bcdDevice),
               uint8_t(c_bcdDevice >> 8),
               1 /* manufacturer */,
               2 /* product */,
               3 /* serial */,
               1 /* configs */};
    // wTotalLength at 2-3 stays zero until every interface and endpoint has been appended below.
    Bytes cfg = {9, c_descConfig, 0, 0, uint8_t(shape.interfaces.size()), 1, 0, c_configSelfPowered, c_configMaxPower};
    // Interfaces are numbered from 0 in the order of shape.interfaces.
    uint8_t number = 0;
    for (const UsbInterface &itf : shape.interfaces) {
        const Bytes i = {9,
                         c_descInterface,
                         number++,
                         0,
                         uint8_t(itf.endpoints.size()),
                         itf.interfaceClass,
                         itf.subClass,
                         itf.protocol,
                         0};
        cfg.insert(cfg.end(), i.begin(), i.end());
        for (const UsbEndpoint &ep : itf.endpoints) {
            const Bytes e = {
                7, c_descEndpoint, ep.address, ep.attributes, uint8_t(c_bulkPacketSize), uint8_t(c_bulkPacketSize >> 8),
                0};
            cfg.insert(cfg.end(), e.begin(), e.end());
        }
    }
    // wTotalLength, little-endian like every USB descriptor field
    cfg[2] = uint8_t(cfg.size());
    cfg[3] = uint8_t(cfg.size() >> 8);
    d.insert(d.end(), cfg.begin(), cfg.end());
    return d;
}

Printer::Printer(uint16_t vid, uint16_t pid, std::string serial, UsbShape shape)
    : m_vid(vid), m_pid(pid), m_serial(std::move(serial)), m_shape(std::move(shape))
{
}

void Printer::clearFaults()
{
    m_faults = Faults();
}

void Printer::setDownloadChunk(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clamped to 1..c_dlMaxData, so 0 becomes 1 and no packet can outgrow the 16-bit length field.
    m_chunk = std::clamp<size_t>(bytes, 1, c_dlMaxData);
}

size_t Printer::downloadChunk() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunk;
}

void Printer::putFile(const std::string &path, Bytes contents)
{
    // Entries are shared, so a caller of file() keeps its copy even after the path is replaced or
    // removed.
    auto f = std::make_shared<SimFile>();
    f->size = contents.size();
    f->bytes = std::move(contents);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = f;
}

void Printer::putGeneratedFile(const std::string &path, size_t size, std::function<uint8_t(size_t)> byteAt)
{
    auto f = std::make_shared<SimFile>();
    f->size = size;
    f->generate = std::move(byteAt);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = f;
}

void Printer::removeFile(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.erase(path);
}

std::shared_ptr<const SimFile> Printer::file(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(path);
    // Null when no file has that path.
    return it == m_files.end() ? nullptr : it->second;
}

std::vector<Bytes> Printer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers can iterate it without holding the lock.
    return m_requests;
}

Bytes Printer::lastRequest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.empty() ? Bytes() : m_requests.back();
}

void Printer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool Printer::driverBound() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_driverBound;
}

void Printer::setDriverBound(bool bound)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_driverBound = bound;
}

int Printer::detachCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_detaches;
}

int Printer::attachCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_attaches;
}

int Printer::claimCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_claims;
}

int Printer::releaseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_releases;
}

bool Printer::claimed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_claimed;
}

bool Printer::vanished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vanished;
}

// Clears the vanished and claimed states and drops the pending answer; the counters and the driver
// binding are kept.
void Printer::replug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vanished = false;
    m_claimed = false;
    m_pending = Answer();
}

bool Printer::hostReadSerial(std::string &serial)
{
    // The unreadableSerial fault leaves serial untouched and reports failure.
    if (m_faults.unreadableSerial)
        return false;
    serial = m_serial;
    return true;
}

int Printer::hostClaim()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Vanishing is checked first, so a vanished printer always gives -ENODEV; a bound kernel
    // driver must be detached before a claim succeeds.
    if (m_vanished)
        return -ENODEV;
    if (m_driverBound || m_faults.refuseClaim)
        return -EBUSY;
    m_claimed = true;
    ++m_claims;
    return 0;
}

int Printer::hostRelease()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_vanished)
        return -ENODEV;
    if (!m_claimed)
        return -EINVAL;
    m_claimed = false;
    ++m_releases;
    return 0;
}

int Printer::hostDetachDriver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_vanished)
        return -ENODEV;
    // refuseDetach wins even when no driver is bound; with no fault set, an unbound printer gives
    // -ENODATA.
    if (m_faults.refuseDetach)
        return -EPERM;
    if (!m_driverBound)
        return -ENODATA;
    m_driverBound = false;
    ++m_detaches;
    return 0;
}

int Printer::hostAttachDriver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_vanished)
        return -ENODEV;
    if (m_claimed)
        return -EBUSY;
    if (m_driverBound)
        return -EBUSY;
    m_driverBound = true;
    ++m_attaches;
    return 0;
}

// Closing drops the claim without counting a release.
void Printer::hostClosed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_claimed = false;
}

void Printer::answerWith(std::function<Answer(const Bytes &request)> fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_override = std::move(fn);
}

Answer Printer::answerFor(const Bytes &request)
{
    // The override is copied under the lock and called outside it, as are the handlers below, so
    // they can call the locking accessors such as file() without deadlock on the non-recursive
    // mutex.
    std::function<Answer(const Bytes &)> override;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        override = m_override;
    }
    if (override)
        return override(request);
    Answer answer;
    // A request that matches neither format, or has no handler, yields a default Answer, the same
    // value used to clear the pending answer.
    if (isDovRequest(request)) {
        if (Handler h = findDovHandler(dovCommand(request)))
            answer = h(*this, request);
    } else if (isLegacyRequest(request)) {
        if (Handler h = findLegacyHandler(request[c_legacyServiceOffset]))
            answer = h(*this, request);
    }
    return answer;
}

OutResult Printer::hostOut(const uint8_t *data, size_t len)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Vanishing on OUT sticks until replug.
        if (m_vanished || m_faults.vanish == Faults::Vanish::OnOut) {
            m_vanished = true;
            return {-ENODEV, 0};
        }
        if (m_faults.write == Faults::Write::Fail)
            return {-EPIPE, 0};
        // A short write accepts half the bytes (20 of 40, say), records nothing and prepares no
        // answer.
        if (m_faults.write == Faults::Write::Short)
            return {0, len / 2};
        m_requests.emplace_back(data, data + len);
        // The old answer is dropped before the lock is released, so a hostIn running during
        // answerFor cannot deliver its leftover transfers.
        m_pending = Answer();
    }
    Answer answer = answerFor(Bytes(data, data + len));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = std::move(answer);
    // Resetting the count makes the delay and the first-transfer faults apply to the new answer.
    m_sentOfAnswer = 0;
    return {0, len};
}

Bytes Printer::nextTransfer(bool &have)
{
    have = false;
    Bytes t;
    // Queued transfers go out first; then the more generator is called until it returns false, and
    // is dropped after that.
    if (!m_pending.transfers.empty()) {
        t = std::move(m_pending.transfers.front());
        m_pending.transfers.pop_front();
        have = true;
    } else if (m_pending.more) {
        have = m_pending.more(t);
        if (!have)
            m_pending.more = nullptr;
    }
    return t;
}

InResult Printer::hostIn(size_t maxLen)
{
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The delay applies only before an answer's first transfer, and the sleep happens outside
        // the lock.
        if (m_sentOfAnswer == 0)
            delayMs = m_faults.answerDelayMs;
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    std::lock_guard<std::mutex> lock(m_mutex);
    InResult r;
    if (m_vanished || m_faults.vanish == Faults::Vanish::OnIn) {
        m_vanished = true;
        r.status = -ENODEV;
        return r;
    }
    // Fail affects only the first read of an answer.
    if (m_faults.reply == Faults::Reply::Fail && m_sentOfAnswer == 0) {
        r.status = -EPIPE;
        return r;
    }
    // For example, cutAfterTransfers 1 lets the first transfer through and cuts every later read.
    const bool cut = m_faults.cutAfterTransfers >= 0 && m_sentOfAnswer >= m_faults.cutAfterTransfers;
    if (cut && m_faults.vanish == Faults::Vanish::AtCut) {
        m_vanished = true;
        r.status = -ENODEV;
        return r;
    }
    bool have = false;
    // Silent with a cut: the answer's first transfers come, then the printer falls silent.
    const bool silentAtCut = m_faults.reply == Faults::Reply::Silent && m_faults.cutAfterTransfers >= 0;
    if ((m_faults.reply == Faults::Reply::Ok || silentAtCut) && !cut)
        r.data = nextTransfer(have);
    if (!have) {
        if (m_faults.reply == Faults::Reply::Silent)
            r.state = InResult::State::Pending;
        else
            r.status = -ETIME; // the answer never comes: end the read now instead of waiting out its time-out
        return r;
    }
    // Only the first transfer of an answer is spoiled.
    if (m_sentOfAnswer == 0)
        spoil(r.data, m_pending.kind, m_faults);
    ++m_sentOfAnswer;
    // A longer transfer is truncated, its excess is lost, and -EOVERFLOW comes with the data that
    // fits; the transfer still counts as sent.
    if (r.data.size() > maxLen) {
        r.data.resize(maxLen);
        r.status = -EOVERFLOW;
    }
    return r;
}

} // namespace sim
