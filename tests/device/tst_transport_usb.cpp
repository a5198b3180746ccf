// The USB exchanges against simulated printers through the real libusb.
#include "sim/commands.h"
#include "sim/testbed.h"

#include "device/UtilLibusb.h"
#include "device/UtilLibusb_p.h"
#include "core/UtilLog.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

using sim::Bytes;

namespace {

constexpr int c_vid = 0x2C7E;
constexpr int c_pid = 0xAC;

// Test-only printer commands. Legacy service 0x7D answers with the printer's serial as the body.
sim::Answer legacySerial(sim::Printer &p, const Bytes &)
{
    return sim::Answer::legacy(Bytes(p.serial().begin(), p.serial().end()));
}
SIM_LEGACY_SERVICE(0x7D, legacySerial);

// DOV 7D 00 00 01: answers with as many data bytes as the big-endian payload value, byte i = i * 3.
sim::Answer dovSized(sim::Printer &, const Bytes &rq)
{
    const Bytes p = sim::dovPayload(rq);
    // With fewer than two payload bytes the answer has no data; otherwise the first two form the
    // length, e.g. 0x01 0x0F gives 271 bytes.
    const size_t n = p.size() >= 2 ? size_t(p[0] << 8 | p[1]) : 0;
    Bytes data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t(i * 3);
    // The answer is built from the request, so a test can call this again with the same request to
    // learn the transfers the printer sent.
    return sim::Answer::dov(rq, 0, data);
}
SIM_DOV_COMMAND(0x7D, 0x00, 0x00, 0x01, dovSized);

Bytes legacyRequest()
{
    return Bytes{0xA5, 0x00, 0x04, 0x50, 0xE0, 0x7D, 0x02};
}

Bytes dovRequest(uint16_t answerData)
{
    // Thirty zero bytes; only the positions set below differ from zero.
    Bytes r(30, 0);
    const char magic[] = "KWFR";
    std::copy(magic, magic + 4, r.begin());
    r[8] = 1, r[9] = 2, r[10] = 3, r[11] = 4;
    r[18] = 0x50, r[19] = 0xA1, r[20] = 0x01, r[21] = 0x7D, r[24] = 0x01, r[25] = 0x56, r[27] = 0x01;
    // The requested data length goes into the last two bytes, high byte first, e.g. 271 gives
    // 0x01, 0x0F.
    r[28] = uint8_t(answerData >> 8), r[29] = uint8_t(answerData);
    // The length field at offset 16 counts the bytes after the first 18, here 30 - 18 = 12, and
    // must be written before the block is sealed.
    sim::putBe16(r.data() + 16, uint16_t(r.size() - 18));
    sim::dovSealBlock(r.data(), r.size());
    return r;
}

QString portOf(const QString &serial)
{
    return "usb://Zorvex/TQ-108?serial=" + serial;
}

enum Variant
{
    Plain,
    ThreeSeconds,
    BlockLoop
};

// Maps the variant to one of the three exchange functions; any value other than Plain or
// ThreeSeconds selects the block-loop one.
int runExchange(int variant, const QString &port, Bytes request, unsigned char *buf, int size, int *got)
{
    auto fn = variant == Plain          ? USBSendRecvData
              : variant == ThreeSeconds ? USBSendRecvData_3s
                                        : USBSendRecvData_LXWIFI;
    return fn(c_vid, c_pid, port, request.data(), int(request.size()), buf, size, got);
}

// Rereads the whole current log file each time; if it cannot be opened the text is empty and every
// contains check on it fails.
QString logText()
{
    QFile f(CurrentLogFileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll());
}

} // namespace

// One simulated printer for a deviceSearch row: its product ID, its serial, and whether reading
// that serial should fail.
struct PrinterSetup
{
    int pid;
    QString serial;
    bool unreadable;
};

// Needed so QList<PrinterSetup> can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(PrinterSetup)

// Faults of the result-code table.
enum Fault
{
    NoFault,
    NoPrinter,
    OutEndpoint2,
    GoneBeforeOpen,
    RefuseClaim,
    RefuseDetach,
    WriteFails,
    WriteShort,
    ReplyFails,
    ReplyNever,
    VanishOnWrite,
    VanishOnRead,
    AnswerTooBig
};

// Each slot attaches simulated printers to the testbed, runs one of the three exchange variants on
// them, and checks the result code, the bytes received, the log lines and that every printer was
// handed back.
class TestTransportUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process

    // Every exchange leaves the printer as it found it: interface released, kernel driver bound.
    void checkGivenBack(const sim::Printer &p)
    {
        QVERIFY(!p.claimed());
        // Equal counts mean each claim was matched by a release, not merely that the last state is
        // released.
        QCOMPARE(p.releaseCount(), p.claimCount());
        QVERIFY(p.driverBound());
        // Likewise, each kernel-driver detach must have been undone by a reattach.
        QCOMPARE(p.attachCount(), p.detachCount());
    }

private slots:
    // Runs before every data row; the checks that a log line is absent, such as any "*** error="
    // line, rely on the log holding only the current row's exchanges.
    void init()
    {
        testsupport::freshInstallPrefix();
        SetLogEnable(true);
    }
    void cleanup()
    {
        // Unplugging every printer after each row keeps the next row from finding printers it did
        // not attach.
        m_tb.unplugAll();
        SetLogEnable(false);
    }

    // The simulated printers only exist for libusb while the preload is active, so every other
    // slot depends on this.
    void runsUnderThePreload() { QVERIFY(sim::Testbed::preloadActive()); }

    void deviceSearch_data()
    {
        QTest::addColumn<QList<PrinterSetup>>("printers");
        QTest::addColumn<QString>("port");
        // Index of the printer used; -1: none (result -2); -2: any one of them (libusb's list order decides).
        QTest::addColumn<int>("expected");
        // Both printers share vendor and product ID, so only the serial in the port can tell them
        // apart.
        const QList<PrinterSetup> two{{c_pid, "AAA1", false}, {c_pid, "BBB2", false}};
        QTest::newRow("second of two, by serial") << two << portOf("BBB2") << 1;
        QTest::newRow("first of two, by serial") << two << portOf("AAA1") << 0;
        // "bbb" matches "BBB2" as a case-insensitive prefix of the serial.
        QTest::newRow("prefix, case ignored") << two << portOf("bbb") << 1;
        QTest::newRow("no serial item: first readable") << two << "usb://Zorvex/TQ-108" << -2;
        QTest::newRow("empty serial value: first readable") << two << portOf("") << -2;
        QTest::newRow("value longer than the serial") << two << portOf("BBB2X") << -1;
        QTest::newRow("unreadable serial skipped")
            << QList<PrinterSetup>{{c_pid, "AAA1", true}, {c_pid, "AAA1-B", false}} << portOf("aaa1") << 1;
        QTest::newRow("other product ID ignored")
            << QList<PrinterSetup>{{0xA5, "BBB2", false}, {c_pid, "BBB2", false}} << portOf("BBB2") << 1;
        // "%20" must be decoded to a space before comparing with the serial "A B".
        QTest::newRow("percent-encoded serial") << QList<PrinterSetup>{{c_pid, "A B", false}} << portOf("A%20B") << 0;
        QTest::newRow("only another model") << QList<PrinterSetup>{{0xA5, "BBB2", false}} << portOf("BBB2") << -1;
        QTest::newRow("no printer at all") << QList<PrinterSetup>{} << portOf("BBB2") << -1;
    }
    void deviceSearch()
    {
        QFETCH(QList<PrinterSetup>, printers);
        QFETCH(QString, port);
        QFETCH(int, expected);
        QList<sim::Printer *> attached;
        // Every printer is attached before the exchange so the search sees all of them at once.
        for (const PrinterSetup &setup : printers) {
            sim::Printer &p = m_tb.attach(c_vid, uint16_t(setup.pid), setup.serial.toStdString());
            p.faults().unreadableSerial = setup.unreadable;
            attached << &p;
        }
        unsigned char buf[1024] = {};
        int got = 0;
        // The legacy request is answered by legacySerial, so the reply itself tells which printer
        // was used.
        const int rc = runExchange(Plain, port, legacyRequest(), buf, sizeof buf, &got);
        // -1 means no printer matches and the exchange returns -2; -2 and any index mean success.
        QCOMPARE(rc, expected == -1 ? -2 : 0);
        int used = -1;
        for (int i = 0; i < attached.size(); ++i) {
            // At most one request per printer, and the check below allows only one printer to have
            // received any.
            QVERIFY(attached[i]->requests().size() <= 1);
            if (attached[i]->requests().size() == 1) {
                QCOMPARE(used, -1);
                used = i;
            }
            checkGivenBack(*attached[i]);
        }
        // For the "any one" rows (-2) the index is not fixed, only that some printer answered.
        if (expected >= 0)
            QCOMPARE(used, expected);
        if (expected != -1) {
            QVERIFY(used >= 0);
            // The answer came from that printer: one legacy packet whose body is its serial.
            const QByteArray serial = printers[used].serial.toLatin1();
            // The reply is five bytes before the body followed by the serial, e.g. "BBB2" gives 9
            // bytes.
            QCOMPARE(got, 5 + serial.size());
            QCOMPARE(QByteArray(reinterpret_cast<char *>(buf) + 5, got - 5), serial);
        } else {
            QCOMPARE(used, -1);
            // A failed search is logged as a descriptor failure with the INVALID_PARAM error name.
            QVERIFY(logText().contains("*** get_device_descriptor failed! \n"));
            QVERIFY(logText().contains("*** error=LIBUSB_ERROR_INVALID_PARAM \n"));
        }
    }

    void endpointSearch_data()
    {
        // Each inner list is the interface class followed by address and type pairs of its
        // endpoints.
        QTest::addColumn<QList<QList<int>>>("interfaces"); // per interface: class, then endpoint address/type
        QTest::addColumn<int>("expected");                 // result; on success the interface used
        QTest::addColumn<int>("claimedInterface");
        QTest::newRow("default") << QList<QList<int>>{{7, 0x01, 2, 0x81, 2}} << 0 << 0;
        QTest::newRow("other endpoint numbers, OUT 0x01") << QList<QList<int>>{{7, 0x01, 2, 0x83, 2}} << 0 << 0;
        QTest::newRow("OUT endpoint 0x02") << QList<QList<int>>{{7, 0x02, 2, 0x81, 2}} << -3 << -1;
        QTest::newRow("not a printer interface") << QList<QList<int>>{{8, 0x01, 2, 0x81, 2}} << -3 << -1;
        QTest::newRow("interrupt endpoints only") << QList<QList<int>>{{7, 0x01, 3, 0x81, 3}} << -3 << -1;
        QTest::newRow("IN endpoint missing") << QList<QList<int>>{{7, 0x01, 2}} << -3 << -1;
        QTest::newRow("no endpoints") << QList<QList<int>>{{7}} << -3 << -1;
        QTest::newRow("second printer interface used")
            << QList<QList<int>>{{7, 0x02, 2, 0x82, 2}, {7, 0x01, 2, 0x81, 2}} << 0 << 1;
        // With two OUT endpoints the later 0x03 replaces 0x01, so the interface no longer
        // qualifies and the search fails.
        QTest::newRow("last OUT endpoint wins") << QList<QList<int>>{{7, 0x01, 2, 0x03, 2, 0x81, 2}} << -3 << -1;
    }
    void endpointSearch()
    {
        QFETCH(QList<QList<int>>, interfaces);
        QFETCH(int, expected);
        sim::UsbShape shape;
        shape.interfaces.clear();
        for (const QList<int> &itf : interfaces) {
            sim::UsbInterface u;
            u.interfaceClass = uint8_t(itf[0]);
            u.endpoints.clear();
            // Only full pairs are read, so a trailing lone value would be ignored.
            for (int i = 1; i + 1 < itf.size(); i += 2)
                u.endpoints.push_back({uint8_t(itf[i]), uint8_t(itf[i + 1])});
            shape.interfaces.push_back(u);
        }
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "SER1", shape);
        unsigned char buf[1024] = {};
        int got = 0;
        QCOMPARE(runExchange(Plain, portOf("SER1"), legacyRequest(), buf, sizeof buf, &got), expected);
        // A claim happens only when a usable interface was found; failed searches never claim.
        QCOMPARE(p.claimCount(), expected == 0 ? 1 : 0);
        checkGivenBack(p);
        if (expected == -3) {
            QVERIFY(logText().contains("*** get_device_endpoint failed! rv:-2 \n"));
            QVERIFY(logText().contains("*** error=LIBUSB_ERROR_INVALID_PARAM \n"));
        }
    }

    void resultCodes_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("logLines");
        QTest::addColumn<bool>("errorName"); // whether an "*** error=" line is written
        // Indexed by the Variant values 0, 1 and 2, in the same order as the loop.
        const char *names[] = {"plain", "3s", "block loop"};
        for (int v : {Plain, ThreeSeconds, BlockLoop}) {
            // Only the 3 s variant names the direction in its failure line; the other two share
            // one text for send and receive.
            const QString sendFail =
                v == ThreeSeconds ? "*** bulk_transfer send failed! \n" : "*** bulk_transfer failed! \n";
            const QString recvFail =
                v == ThreeSeconds ? "*** bulk_transfer receive failed! \n" : "*** bulk_transfer failed! \n";
            // Adds one row per fault and variant, named "variant: case", so each fault is checked
            // against all three exchanges.
            auto row = [&](const char *name, int fault, int expected, QStringList lines, bool errorName) {
                QTest::addRow("%s: %s", names[v], name) << v << fault << expected << lines << errorName;
            };
            row("ok", NoFault, 0, {"*** iRecvSize = "}, false);
            row("no printer", NoPrinter, -2,
                {"*** get_device_descriptor failed! \n", "*** error=LIBUSB_ERROR_INVALID_PARAM \n"}, true);
            row("OUT endpoint 0x02", OutEndpoint2, -3,
                {"*** get_device_endpoint failed! rv:-2 \n", "*** error=LIBUSB_ERROR_INVALID_PARAM \n"}, true);
            row("gone before open", GoneBeforeOpen, -4,
                {"*** Permission denied or Can not find the USB board (Maybe the USB driver has not been "
                 "installed correctly), quit!\n"},
                false);
            row("claim refused", RefuseClaim, -5,
                {"*** libusb_claim_interface failed! rv-6\n", "*** error=LIBUSB_ERROR_BUSY \n"}, true);
            row("detach refused", RefuseDetach, -5,
                {"*** libusb_detach_kernel_driver failed! rv-99\n", "*** error=LIBUSB_ERROR_OTHER \n"}, true);
            row("write fails", WriteFails, -6, {sendFail, "*** error=LIBUSB_ERROR_PIPE \n"}, true);
            // A short write is no libusb error, so no error name line is written for it.
            row("short write", WriteShort, -6, {sendFail}, false);
            row("answer fails", ReplyFails, -7, {recvFail, "*** error=LIBUSB_ERROR_PIPE \n"}, true);
            row("answer never comes", ReplyNever, -7, {recvFail, "*** error=LIBUSB_ERROR_IO \n"}, true);
            row("vanishes on write", VanishOnWrite, -6, {sendFail, "*** error=LIBUSB_ERROR_NO_DEVICE \n"}, true);
            row("vanishes on read", VanishOnRead, -7, {recvFail, "*** error=LIBUSB_ERROR_NO_DEVICE \n"}, true);
            row("answer larger than the buffer", AnswerTooBig, -7, {recvFail, "*** error=LIBUSB_ERROR_OVERFLOW \n"},
                true);
        }
    }
    void resultCodes()
    {
        QFETCH(int, variant);
        QFETCH(int, fault);
        QFETCH(int, expected);
        QFETCH(QStringList, logLines);
        QFETCH(bool, errorName);

        sim::UsbShape shape;
        // Replaces the first interface's endpoints of the default shape with OUT 0x02 and IN 0x81,
        // which the endpoint search rejects.
        if (fault == OutEndpoint2)
            shape.interfaces[0].endpoints = {{0x02}, {0x81}};
        // For NoPrinter nothing is attached and p stays null, so no faults are set and no
        // hand-back is checked.
        sim::Printer *p = fault == NoPrinter ? nullptr : &m_tb.attach(c_vid, c_pid, "SER1", shape);
        if (p) {
            sim::Faults &f = p->faults();
            // Each fault flag is set from the row so exactly one fault, or none, is active per
            // row.
            f.goneAfterSerialRead = fault == GoneBeforeOpen;
            f.refuseClaim = fault == RefuseClaim;
            f.refuseDetach = fault == RefuseDetach;
            f.write = fault == WriteFails   ? sim::Faults::Write::Fail
                      : fault == WriteShort ? sim::Faults::Write::Short
                                            : sim::Faults::Write::Ok;
            f.reply = fault == ReplyFails   ? sim::Faults::Reply::Fail
                      : fault == ReplyNever ? sim::Faults::Reply::Never
                                            : sim::Faults::Reply::Ok;
            f.vanish = fault == VanishOnWrite  ? sim::Faults::Vanish::OnOut
                       : fault == VanishOnRead ? sim::Faults::Vanish::OnIn
                                               : sim::Faults::Vanish::No;
        }
        unsigned char buf[1024] = {};
        int got = -1;
        // A DOV request whose answer is 29 + 40 bytes; 60 bytes of room make it too big.
        const int size = fault == AnswerTooBig ? 60 : int(sizeof buf);
        const int rc = runExchange(variant, portOf("SER1"), dovRequest(40), buf, size, &got);
        QCOMPARE(rc, expected);
        const QString log = logText();
        for (const QString &line : logLines)
            QVERIFY2(log.contains(line), qPrintable(line + " missing in:\n" + log));
        // An error name line must appear exactly when the row expects one.
        QCOMPARE(log.contains("*** error="), errorName);
        QVERIFY(log.endsWith("*** success! \n\n"));
        // Only the 3 s variant logs the sent data, and only when the exchange got as far as
        // sending: success, -6 or -7.
        QCOMPARE(log.contains("<<< Send Data (Hex, len=30): "),
                 variant == ThreeSeconds && (expected == 0 || expected <= -6));
        if (expected == 0) {
            // 29 bytes around the 40 data bytes requested by dovRequest(40).
            QCOMPARE(got, 69);
            QVERIFY(log.contains("*** iRecvSize = 69 \n"));
        }
        // A printer that vanished mid-exchange cannot be released or reattached, so those rows
        // skip the hand-back check.
        if (p && fault != VanishOnWrite && fault != VanishOnRead)
            checkGivenBack(*p);
    }

    void answerTimeOutOfThe3sExchange()
    {
        // The one real time-out of the suite: a silent printer leaves the read pending until libusb gives up
        // after the 3 s answer time-out (the 60 s one of the plain exchange is never waited out).
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "SER1");
        // Silent, unlike Never, leaves the read pending so the real libusb time-out is waited out.
        p.faults().reply = sim::Faults::Reply::Silent;
        unsigned char buf[1024];
        int got = -1;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runExchange(ThreeSeconds, portOf("SER1"), legacyRequest(), buf, sizeof buf, &got), -7);
        const qint64 ms = timer.elapsed();
        // The lower bound of 2900 ms proves the 3 s time-out was used, the upper bound that the 60
        // s one was not.
        QVERIFY2(ms >= 2900 && ms < 10000, qPrintable(QString::number(ms)));
        QVERIFY(logText().contains("*** bulk_transfer receive failed! \n"));
        QVERIFY(logText().contains("*** error=LIBUSB_ERROR_TIMEOUT \n"));
        checkGivenBack(p);
    }

    void initFailureGivesMinusOne()
    {
        // With no file descriptor left, libusb cannot create its event objects and its initialisation fails.
        m_tb.attach(c_vid, c_pid, "SER1");
        rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        // dup returns the lowest free descriptor number; closing it again leaves that number as
        // the first one free.
        int lowest = ::dup(0);
        ::close(lowest);
        rlimit low = saved;
        // With the soft limit equal to that number no new descriptor can be opened, since
        // descriptor numbers must stay below the limit.
        low.rlim_cur = rlim_t(lowest);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        unsigned char buf[64];
        int got = 0;
        const int rc = runExchange(Plain, portOf("SER1"), legacyRequest(), buf, sizeof buf, &got);
        // The limit is restored before the comparison, because a failing QCOMPARE returns from the
        // function and would leave it low for the rest of the run.
        setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(rc, -1);
        // (The log lines of this path cannot be written either: opening the log file needs a descriptor.)
        QCOMPARE(runExchange(Plain, portOf("SER1"), legacyRequest(), buf, sizeof buf, &got), 0);
    }

    void blockLoop_data()
    {
        QTest::addColumn<int>("dataLen");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("transferred");
        QTest::addColumn<QList<int>>("blockSizes");
        QTest::addColumn<QString>("logLine");
        // Block k lands at 256 * k; what is reported is the last block's offset plus its bytes.
        QTest::newRow("no data") << 0 << 8196 << 0 << 29 << QList<int>{29} << "*** iRecvSize = 29 \n";
        QTest::newRow("short single block") << 100 << 8196 << 0 << 129 << QList<int>{129} << "";
        // 226 data bytes fill the first block exactly to 255, so an empty second block follows and
        // 256 + 0 is reported.
        QTest::newRow("single block of exactly 255") << 226 << 8196 << 0 << 256 << QList<int>{255, 0} << "";
        QTest::newRow("two blocks") << 271 << 8196 << 0 << 256 + 73 << QList<int>{255, 73} << "";
        QTest::newRow("four blocks") << 226 + 227 * 2 + 100 << 8196 << 0 << 768 + 128 << QList<int>{255, 255, 255, 128}
                                     << "";
        // The read of the last block is limited to the 44 bytes left: the bus reports an overflow.
        QTest::newRow("last block has too little room")
            << 226 + 100 << 300 << -7 << 44 << QList<int>{255} << "*** error=LIBUSB_ERROR_OVERFLOW \n";
        // With a 256-byte buffer the second block would start at the buffer's end, so no read is
        // made and 0 is reported.
        QTest::newRow("no room left for the second block")
            << 226 + 100 << 256 << -7 << 0 << QList<int>{255} << "*** answer does not fit the buffer! size:256 \n";
    }
    void blockLoop()
    {
        QFETCH(int, dataLen);
        QFETCH(int, bufferSize);
        QFETCH(int, expected);
        QFETCH(int, transferred);
        QFETCH(QList<int>, blockSizes);
        QFETCH(QString, logLine);
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "SER1");
        const Bytes request = dovRequest(uint16_t(dataLen));
        // Filled with 0xEE so any byte written past bufferSize is caught by the loop below.
        std::vector<unsigned char> buf(size_t(bufferSize) + 16, 0xEE); // 16 guard bytes past the end
        int got = -1;
        QCOMPARE(runExchange(BlockLoop, portOf("SER1"), request, buf.data(), bufferSize, &got), expected);
        QCOMPARE(got, transferred);
        for (size_t i = size_t(bufferSize); i < buf.size(); ++i)
            QCOMPARE(buf[i], uint8_t(0xEE));
        // Calls the command directly with the same request to obtain the blocks the printer sent.
        const sim::Answer sent = dovSized(p, request);
        for (int k = 0; k < blockSizes.size() && k < int(sent.transfers.size()); ++k) {
            const Bytes &block = sent.transfers[size_t(k)];
            QCOMPARE(int(block.size()), blockSizes[k]);
            // Only blocks that lie wholly inside the buffer are compared; a cut last block is
            // checked by its size only.
            if (256 * k + int(block.size()) <= bufferSize)
                QVERIFY(std::equal(block.begin(), block.end(), buf.begin() + 256 * k));
        }
        // An empty logLine always matches, so rows without a log line check nothing here.
        QVERIFY2(logText().contains(logLine), qPrintable(logText()));
        checkGivenBack(p);
    }

    // A printer that stops sending after full blocks: each block read ends at the block time-out, all of them
    // together at the answer's deadline, whichever comes first; then the exchange fails as a receive failure.
    void blockLoopSilentPrinter_data()
    {
        QTest::addColumn<int>("dataLen");
        QTest::addColumn<int>("blocksSent");
        QTest::addColumn<unsigned>("blockMs");
        QTest::addColumn<unsigned>("totalMs");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("silent after the first block") << 271 << 1 << 250u << 10000u << 250;
        QTest::newRow("silent after two of four blocks") << 226 + 227 * 2 + 100 << 2 << 250u << 10000u << 250;
        QTest::newRow("deadline before the block time-out") << 271 << 1 << 10000u << 300u << 300;
        QTest::newRow("silent from the start") << 271 << 0 << 250u << 10000u << 250;
    }
    void blockLoopSilentPrinter()
    {
        QFETCH(int, dataLen);
        QFETCH(int, blocksSent);
        QFETCH(unsigned, blockMs);
        QFETCH(unsigned, totalMs);
        QFETCH(int, expectedMs);
        sim::Printer &p = m_tb.attach(c_vid, c_pid, "SER1");
        p.faults().reply = sim::Faults::Reply::Silent;
        // The printer sends this many full blocks and then nothing, e.g. 1 leaves the read of the
        // second block pending.
        p.faults().cutAfterTransfers = blocksSent;
        // setBlockLoopLimits returns the previous limits, which are put back right after the
        // exchange so a failing check cannot leave them changed.
        const usbdetail::BlockLoopLimits saved = usbdetail::setBlockLoopLimits({blockMs, totalMs});
        std::vector<unsigned char> buf(8196, 0);
        int got = -1;
        QElapsedTimer timer;
        timer.start();
        const int rc =
            runExchange(BlockLoop, portOf("SER1"), dovRequest(uint16_t(dataLen)), buf.data(), int(buf.size()), &got);
        const qint64 ms = timer.elapsed();
        // Restored before any QCOMPARE for the same reason: a failing check returns at once.
        usbdetail::setBlockLoopLimits(saved);
        QCOMPARE(rc, -7);
        // On this failure nothing is reported as received, even when full blocks arrived before
        // the printer went silent.
        QCOMPARE(got, 0);
        // The time must reach the expected limit less 20 ms and stay under 2 s beyond it, e.g. 250
        // ms is accepted between 230 and 2249.
        QVERIFY2(ms >= expectedMs - 20 && ms < expectedMs + 2000, qPrintable(QString::number(ms)));
        const QString log = logText();
        // One "iRecvSize = 255" line per full block received before the silence.
        QCOMPARE(log.count("*** iRecvSize = 255 \n"), blocksSent);
        QVERIFY(log.contains("*** error=LIBUSB_ERROR_TIMEOUT \n"));
        checkGivenBack(p);
    }

    void blockLoopLimitsByDefault()
    {
        // One minute per block read, two for the whole answer.
        QCOMPARE(usbdetail::blockLoopLimits().blockMs, 60000u);
        QCOMPARE(usbdetail::blockLoopLimits().totalMs, 120000u);
    }

    void passwordMaskedInTheLog()
    {
        m_tb.attach(c_vid, c_pid, "SER1");
        // Legacy wireless configuration: records 0x02, 0x22, 0x11 (password "s3cr3t!") and 0x08 ("Net").
        const QByteArray hex = "a5002f50e063020029a50026"
                               "50e0d801"
                               "28020004"
                               "00000000"
                               "28220004"
                               "00000004"
                               "28110007"
                               "73336372337421"
                               "28080003"
                               "4e6574";
        QByteArray msg = QByteArray::fromHex(hex);
        Bytes request(msg.begin(), msg.end());
        unsigned char buf[1024];
        int got = 0;
        runExchange(ThreeSeconds, portOf("SER1"), request, buf, sizeof buf, &got);
        QByteArray masked = hex;
        // Each hex digit of the password becomes one asterisk, so the masked text keeps its length
        // of 14 characters.
        masked.replace("73336372337421", "**************");
        const QString log = logText();
        // The logged line is the whole request in lower-case hex with only the password part
        // replaced.
        QVERIFY2(log.contains("<<< Send Data (Hex, len=" + QString::number(request.size()) + "): " + masked + " \n"),
                 qPrintable(log));
        // The password must not appear anywhere in the log, not just in the send line.
        QVERIFY(!log.contains("73336372337421"));

        // Any other request is logged as it is.
        runExchange(ThreeSeconds, portOf("SER1"), legacyRequest(), buf, sizeof buf, &got);
        // The legacy request contains no password record, so its hex is logged unchanged.
        QVERIFY(logText().contains("<<< Send Data (Hex, len=7): a5000450e07d02 \n"));
    }
};

QTEST_GUILESS_MAIN(TestTransportUsb)
#include "tst_transport_usb.moc"
