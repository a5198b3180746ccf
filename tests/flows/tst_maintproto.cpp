/*
 * Checks the maintenance protocol builders byte for byte against expected hex, and how transport
 * result codes map to a sent flag and a failure text for USB and UDP. Each data-driven slot has a
 * _data table, and its body fetches one row at a time. hex() turns the spaced literals in the
 * tables into bytes. The alignment rows set one of the seven values at a time, and allRowsAtOnce
 * then checks all seven together.
 */
#include "device/UtilLibusb.h"
#include "flows/maintproto.h"

#include <QtTest>

namespace {

// Turns a literal such as "A5 00 07" into its bytes. The spaces are stripped first, so the tables
// can group bytes for reading.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

// Maintenance commands of the cleaning and alignment pages, byte for byte.
class TestMaintProto : public QObject
{
    Q_OBJECT

private slots:
    void fixedCommands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("cleaning") << maint::cleanCommand() << hex("A5 00 07 50 E0 2E 02 01 01 01");
        QTest::newRow("repeated cleaning") << maint::reCleanCommand() << hex("A5 00 08 50 E0 2E 02 01 01 12 02");
        QTest::newRow("alignment page") << maint::alignmentPageCommand() << hex("A5 00 07 50 E0 2E 02 01 01 43");
    }
    void fixedCommands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex, so a mismatch prints two readable byte dumps rather than raw
        // binary.
        QCOMPARE(command.toHex(' '), expected.toHex(' '));
    }

    void alignmentValues_data()
    {
        QTest::addColumn<int>("row"); // 1..7, 0 = all values zero
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("word");
        // Row 0 sets no slot, so the whole payload stays zero and the word is never placed.
        QTest::newRow("all zero") << 0 << 0 << QByteArray(4, '\0');
        // Each value becomes a 4-byte big-endian signed word scaled by row. Rows 1 to 6 are scaled
        // by 8: -6 gives -48 (FFFFFFD0) and 5 gives 40 (00000028). Row 7 is scaled by 512: 6 gives
        // 3072 (00000C00) and -6 gives -3072 (FFFFF400).
        QTest::newRow("row 1 at -6") << 1 << -6 << hex("FF FF FF D0");
        QTest::newRow("row 1 at 6") << 1 << 6 << hex("00 00 00 30");
        QTest::newRow("row 4 at -1") << 4 << -1 << hex("FF FF FF F8");
        QTest::newRow("row 6 at 5") << 6 << 5 << hex("00 00 00 28");
        QTest::newRow("row 7 at 6") << 7 << 6 << hex("00 00 0C 00");
        QTest::newRow("row 7 at -6") << 7 << -6 << hex("FF FF F4 00");
        QTest::newRow("row 7 at 1") << 7 << 1 << hex("00 00 02 00");
    }
    void alignmentValues()
    {
        QFETCH(int, row);
        QFETCH(int, value);
        QFETCH(QByteArray, word);
        // Value-initialised so the other six slots stay zero; row - 1 turns the 1-based row into
        // the array index.
        maint::AlignmentValues values{};
        if (row > 0)
            values[static_cast<size_t>(row - 1)] = value;

        const QByteArray command = maint::alignmentValuesCommand(values);
        // 39 bytes: an 11-byte fixed header followed by seven 4-byte words, one for each row.
        QCOMPARE(command.size(), 39);
        QCOMPARE(command.left(11).toHex(' '), hex("A5 00 24 50 E0 2E 11 00 00 00 0D").toHex(' '));
        QByteArray expected(28, '\0');
        if (row > 0)
            expected.replace((row - 1) * 4, 4, word);
        QCOMPARE(command.mid(11).toHex(' '), expected.toHex(' '));
    }

    void allRowsAtOnce()
    {
        // One value per row, in row order. The expected words follow the same scaling; for
        // example, row 7 at -3 gives -1536 (FFFFFA00).
        const maint::AlignmentValues values{-6, -5, -1, 0, 1, 5, -3};
        const QByteArray command = maint::alignmentValuesCommand(values);
        QCOMPARE(command.mid(11).toHex(' '),
                 hex("FFFFFFD0 FFFFFFD8 FFFFFFF8 00000000 00000008 00000028 FFFFFA00").toHex(' '));
    }

    void transportOutcome_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("usbSent");
        QTest::addColumn<QString>("usbText");
        QTest::addColumn<bool>("udpSent");
        const QString init = QStringLiteral("设备接口初始化失败！");
        const QString connect = QStringLiteral("连接打印机失败，请检查连接状态！");
        const QString comm = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试！");
        const QString unknown = QStringLiteral("未知错误！");
        // Code 0 counts as sent on both transports, so no USB failure text is compared for it.
        QTest::newRow("0") << 0 << true << QString() << true;
        QTest::newRow("-1") << int(USB_ERR_INIT) << false << init << false;
        // No printer found, with no matching device refused on this thread: not connected.
        QTest::newRow("-2") << int(USB_ERR_DEVICE) << false << QStringLiteral("打印机未连接，请检查USB线和打印机电源！")
                            << false;
        QTest::newRow("-5") << int(USB_ERR_CLAIM) << false << connect << false;
        QTest::newRow("-6") << int(USB_ERR_SEND) << false << comm << false;
        // USB_ERR_RECV still counts as sent over USB: the command went out and only the answer is
        // missing. Its USB text is therefore not compared, while over UDP it counts as not sent.
        QTest::newRow("-7 no answer") << int(USB_ERR_RECV) << true << QString() << false;
        QTest::newRow("-9") << int(USB_ERR_FILE) << false << unknown << false;
        // A positive code outside the named set falls back to the unknown-error text.
        QTest::newRow("1") << 1 << false << unknown << false;
    }
    void transportOutcome()
    {
        QFETCH(int, code);
        QFETCH(bool, usbSent);
        QFETCH(QString, usbText);
        QFETCH(bool, udpSent);
        QCOMPARE(maint::usbCommandSent(code), usbSent);
        if (!usbSent)
            QCOMPARE(maint::usbFailureText(code), usbText);
        // An answer of some bytes, or of none (an empty datagram), came back.
        for (const int received : {0, 12}) {
            // For any received count of zero or more, the UDP result depends only on the code.
            // Every failing code gives the same connection-failed text.
            QCOMPARE(maint::udpCommandSent(code, received), udpSent);
            if (!udpSent)
                QCOMPARE(maint::udpFailureText(code, received), QStringLiteral("连接打印机失败，请检查连接状态！"));
        }
        // No answer within the deadline is never taken as sent.
        QVERIFY(!maint::udpCommandSent(code, -1));
        // Only code 0 reaches the no-answer text when the answer is missing. For failing codes
        // that text is not checked here.
        if (code == 0)
            QCOMPARE(maint::udpFailureText(code, -1),
                     QStringLiteral("打印机无应答，请检查打印机是否开机并已连接网络！"));
    }
};

// QTEST_APPLESS_MAIN builds main() without an application object. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_APPLESS_MAIN(TestMaintProto)
#include "tst_maintproto.moc"
