// A USB printer the user may not open gets a message naming the cause and the fix, in the transport-text
// mapping every page and the command-line tool use.
#include "sim/testbed.h"

#include "core/messages.h"
#include "device/UtilLibusb.h"
#include "tests/support/filemodes.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

constexpr int c_vid = 0x2C7E;
constexpr int c_pid = 0xAC;

QString textAfterExchange(const QString &serial, int *code)
{
    unsigned char request[] = {0xA5, 0x00, 0x04, 0x50, 0xE0, 0x7D, 0x02};
    unsigned char answer[1024] = {};
    int received = 0;
    *code = USBSendRecvData(c_vid, c_pid, "usb://Zorvex/TQ-108?serial=" + serial, request, sizeof request, answer,
                            sizeof answer, &received);
    return QString::fromUtf8(msg::transportErrorText(*code));
}

} // namespace

class TestUsbAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!sim::Testbed::preloadActive())
            QSKIP("needs umockdev-wrapper");
    }

    // A printer node the user may not open: the search cannot read its serial, so no printer is found (-2), and
    // the message says why and what to do. The next exchange on the thread starts afresh.
    void accessDeniedNamesTheFix()
    {
        sim::Testbed testbed;
        testbed.attach(c_vid, c_pid, "SIMACC1");
        const QString root = qEnvironmentVariable("UMOCKDEV_DIR");
        QVERIFY(!root.isEmpty());
        QDirIterator nodes(root + "/dev/bus/usb", QDir::Files | QDir::System, QDirIterator::Subdirectories);
        QVERIFY(nodes.hasNext());
        const QByteArray node = QFile::encodeName(nodes.next());
        QCOMPARE(::chmod(node.constData(), 0), 0);

        int code = 0;
        QString text;
        {
            testsupport::FileModesApply modes;
            QVERIFY(modes.ok());
            text = textAfterExchange("SIMACC1", &code);
        }
        QCOMPARE(code, int(USB_ERR_DEVICE));
        QCOMPARE(text,
                 QStringLiteral("连接打印机失败，请检查连接状态！\n") + QString::fromUtf8(msg::c_szUsbAccessDenied));
        QVERIFY(text.contains("udev") && text.contains(QStringLiteral("重新插入")));

        // Another printer that is simply not there: it is not connected, and no hint is given.
        text = textAfterExchange("NOSUCHSERIAL", &code);
        QCOMPARE(code, int(USB_ERR_DEVICE));
        QCOMPARE(text, QStringLiteral("打印机未连接，请检查USB线和打印机电源！"));
    }

    // The hint belongs to the connection codes only, and to the thread whose exchange met the refusal.
    void hintOnlyForConnectionCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("hint");
        QTest::newRow("-1 init") << -1 << false;
        QTest::newRow("-2 device") << -2 << true;
        QTest::newRow("-4 open") << -4 << true;
        QTest::newRow("-5 claim") << -5 << true;
        QTest::newRow("-6 send") << -6 << false;
        QTest::newRow("-7 receive") << -7 << false;
        QTest::newRow("-9 file") << -9 << false;
    }
    void hintOnlyForConnectionCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, hint);
        msg::t_bUsbAccessDenied = true;
        const QString here = QString::fromUtf8(msg::transportErrorText(code));
        QString elsewhere;
        std::thread([&]() { elsewhere = QString::fromUtf8(msg::transportErrorText(code)); }).join();
        msg::t_bUsbAccessDenied = false;
        QCOMPARE(here.contains(QString::fromUtf8(msg::c_szUsbAccessDenied)), hint);
        QVERIFY(!elsewhere.contains(QString::fromUtf8(msg::c_szUsbAccessDenied)));
    }
};

QTEST_GUILESS_MAIN(TestUsbAccess)
#include "tst_usbaccess_usb.moc"
