// A USB printer that is not on the bus is reported as such by every flow that talks to one, before any
// exchange: the same text and machine code whichever flow asked, also when another printer of the same model is
// plugged in. Only a printer that is there but refused to this user gets the permission hint.
#include "sim/testbed.h"

#include "core/messages.h"
#include "flows/logflow.h"
#include "flows/maintflow.h"
#include "flows/netflow.h"
#include "flows/wififlow.h"
#include "tests/support/fakeclock.h"
#include "tests/support/filemodes.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

const QString c_notConnected = QStringLiteral("打印机未连接，请检查USB线和打印机电源！");

// The printer of each flow: its list entry and the USB IDs its device has.
struct Entry
{
    const char *model;
    const char *port; // serial PRES1
    uint16_t vid;
    uint16_t pid;
};
const Entry c_legacy = {"QV TQ-101", "usb://Zorvex/TQ-101?serial=PRES1", 0x2C7E, 0xA5};
const Entry c_lx = {"QV TQ-108", "usb://Zorvex/TQ-108?serial=PRES1", 0x2C7E, 0xAC};
const Entry c_logKeeping = {"QV K9-1", "usb://Zorvex/K9-1?serial=PRES1", 0, 0}; // product ID 0

stPrinterInfo entryOf(const Entry &e)
{
    stPrinterInfo p;
    p.Name = QStringLiteral("P");
    p.Model = QString::fromLatin1(e.model);
    p.ConnectType = 1;
    p.Port = QString::fromLatin1(e.port);
    p.URI = p.Port;
    return p;
}

// Runs one flow on the entry and hands back its outcome.
flow::Outcome runFlow(const QString &name, const stPrinterInfo &printer)
{
    if (name == "network read")
        return flow::readNetwork(printer).outcome;
    if (name == "network write") {
        flow::NetWriteInput input;
        input.printer = printer;
        input.settings.iIPMode = 1;
        const QStringList rows = {"192.168.8.77", "255.255.255.0", "192.168.8.1", "0.0.0.0",
                                  "0.0.0.0",      "0.0.0.0",       "0.0.0.0"};
        for (int pos = 1; pos <= Net::c_iAddressCount; ++pos)
            *Net::addressField(input.settings, pos) = rows.at(pos - 1);
        return flow::writeNetwork(input).outcome;
    }
    if (name == "wifi scan")
        return flow::wifiScan(printer).outcome;
    if (name == "wifi join") {
        WifiInfo open;
        open.ssid = "Cafe";
        return flow::wifiJoin(printer, open, QString()).outcome;
    }
    if (name == "clean")
        return flow::clean(printer, false).outcome;
    if (name == "repeated clean")
        return flow::clean(printer, true).outcome;
    if (name == "alignment page")
        return flow::printAlignmentPage(printer).outcome;
    if (name == "alignment values")
        return flow::sendAlignmentValues(printer, {0, 1, -1, 2, -2, 3, -3}).outcome;
    if (name == "log fetch")
        return flow::fetchLogs(printer).outcome;
    return flow::failed(QStringLiteral("no such flow"));
}

// The device node of the one printer attached.
QByteArray onlyNode()
{
    QDirIterator nodes(qEnvironmentVariable("UMOCKDEV_DIR") + "/dev/bus/usb", QDir::Files | QDir::System,
                       QDirIterator::Subdirectories);
    return nodes.hasNext() ? QFile::encodeName(nodes.next()) : QByteArray();
}

} // namespace

class TestNotConnected : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process
    testsupport::FakeClock m_clock;

    void rows()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("entry");
        const QList<QPair<const char *, int>> flows = {
            {"network read", 0},   {"network read", 1},     {"network write", 0}, {"network write", 1},
            {"wifi scan", 0},      {"wifi join", 0},        {"clean", 0},         {"repeated clean", 1},
            {"alignment page", 1}, {"alignment values", 0}, {"log fetch", 2}};
        const char *const kinds[] = {"legacy", "LX", "product ID 0"};
        for (const auto &f : flows)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(f.first, kinds[f.second]))) << f.first << f.second;
    }
    static const Entry &entry(int index) { return index == 0 ? c_legacy : index == 1 ? c_lx : c_logKeeping; }

private slots:
    void initTestCase()
    {
        if (!sim::Testbed::preloadActive())
            QSKIP("needs umockdev-wrapper");
        testsupport::freshInstallPrefix();
    }
    void cleanup() { m_tb.unplugAll(); }

    // Nothing on the bus, or only a printer of the same model with another serial: "not connected", and that
    // other printer is sent nothing.
    void absentPrinter_data() { rows(); }
    void absentPrinter()
    {
        QFETCH(QString, flow);
        QFETCH(int, entry);
        const Entry &e = TestNotConnected::entry(entry);
        for (const bool another : {false, true}) {
            sim::Printer *other = another ? &m_tb.attach(e.vid, e.pid, "OTHER9") : nullptr;
            const flow::Outcome o = runFlow(flow, entryOf(e));
            QCOMPARE(o.status, flow::Status::Failed);
            QCOMPARE(o.message, c_notConnected);
            QCOMPARE(flow::codeName(o.machineCode()), "not_connected");
            if (other) {
                QVERIFY(other->requests().empty());
                QCOMPARE(other->claimCount(), 0);
            }
            m_tb.unplugAll();
        }
    }

    // The printer is there but its device node is closed to this user: the connection text with the cause and
    // the fix, never "not connected".
    void refusedPrinter_data() { rows(); }
    void refusedPrinter()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give up the permission override for one thread");
        QFETCH(QString, flow);
        QFETCH(int, entry);
        const Entry &e = TestNotConnected::entry(entry);
        sim::Printer &p = m_tb.attach(e.vid, e.pid, "PRES1");
        const QByteArray node = onlyNode();
        QVERIFY(!node.isEmpty());
        QCOMPARE(::chmod(node.constData(), 0), 0);
        flow::Outcome o;
        {
            testsupport::FileModesApply modes;
            QVERIFY(modes.ok());
            o = runFlow(flow, entryOf(e));
        }
        QCOMPARE(o.status, flow::Status::Failed);
        QCOMPARE(o.message, QString::fromUtf8(msg::c_szConnectFailedAccessDenied));
        QCOMPARE(flow::codeName(o.machineCode()), "permission");
        QVERIFY(p.requests().empty());
    }
};

QTEST_GUILESS_MAIN(TestNotConnected)
#include "tst_notconnected_usb.moc"
