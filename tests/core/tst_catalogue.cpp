/*
 * Table-driven checks of the printer catalogue: a USB URI is matched to vendor and product IDs,
 * model display names are classified as LX, Wi-Fi capable or networked, and product IDs are
 * classified as Vela or K9 LX. Each _data slot fills rows that its namesake fetches, and every
 * check calls a static or free function, so nothing is set up between them.
 */
#include "core/ui/baseform.h"
#include "core/models.h"

#include <QtTest>

// Catalogue lookups: URI to USB IDs, display-name capabilities and product-ID predicates.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void vidPid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("pid");
        QTest::newRow("first row") << "usb://Zorvex/TQ-101?serial=AB12" << true << 0xA5;
        // TQ-118? comes first in the text, yet TQ-101's ID is expected, so the earlier catalogue
        // row decides, not the position in the URI.
        QTest::newRow("first code wins over later") << "usb://Zorvex/TQ-118?x=TQ-101?serial=1" << true << 0xA5;
        QTest::newRow("LX model") << "usb://Zorvex/TQ-108?serial=1" << true << 172;
        QTest::newRow("last row") << "usb://Zorvex/TQ-118?serial=1" << true << 0xD3;
        QTest::newRow("code not followed by ?") << "usb://Zorvex/TQ-101/serial=1" << false << -1;
        QTest::newRow("lower case code") << "usb://Zorvex/tq-101?serial=1" << false << -1;
        QTest::newRow("unknown model") << "usb://Other/XY-1?serial=1" << false << -1;
        QTest::newRow("empty") << "" << false << -1;
    }
    void vidPid()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(int, pid);
        // Both outputs start at -1 so that a miss can be seen leaving them untouched; the vendor
        // check below expects -1 whenever nothing is found.
        int vid = -1;
        int gotPid = -1;
        QCOMPARE(BaseForm::GetPrinterVidPid(text, vid, gotPid), found);
        QCOMPARE(gotPid, pid);
        QCOMPARE(vid, found ? 0x2C7E : -1);
    }

    void displayNamePredicates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lx");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<bool>("network");
        const QStringList lxModels = {"108", "113", "114"};
        // Codes 101 to 118 all count as networked, and each one that is not LX is expected to
        // support Wi-Fi.
        for (int i = 101; i <= 118; ++i) {
            const QString code = QString::number(i);
            const bool lx = lxModels.contains(code);
            QTest::newRow(qPrintable(code)) << "QV TQ-" + code << lx << !lx << true;
        }
        QTest::newRow("lower case LX") << "qv tq-108" << true << false << true;
        // Matching ignores case, as the row above shows, but not surrounding spaces: a trailing
        // space fails all three predicates.
        QTest::newRow("trailing space") << "QV TQ-108 " << false << false << false;
        QTest::newRow("unknown") << "QV TQ-119" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void displayNamePredicates()
    {
        QFETCH(QString, name);
        QFETCH(bool, lx);
        QFETCH(bool, wifi);
        QFETCH(bool, network);
        QCOMPARE(BaseForm::IsLXPrinter(name), lx);
        QCOMPARE(BaseForm::IsWifiSupported(name), wifi);
        // Networked means either the Ethernet or the Wi-Fi flag is set.
        QCOMPARE((zorvex::modelCapFlags(name) & (c_uCapEthernet | c_uCapWifi)) != 0, network);
    }

    void productIdPredicates_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("vela");
        QTest::addColumn<bool>("k9");
        QTest::newRow("172") << 172 << true << false;
        QTest::newRow("203") << 203 << true << false;
        QTest::newRow("204") << 204 << true << false;
        QTest::newRow("205") << 205 << false << false;
        // 165 is 0xA5, the TQ-101 ID from the URI rows, and it is neither Vela nor K9.
        QTest::newRow("165") << 165 << false << false;
        // Zero counts as K9 LX, while -1, the lookup's miss value, matches neither.
        QTest::newRow("0") << 0 << false << true;
        QTest::newRow("-1") << -1 << false << false;
    }
    void productIdPredicates()
    {
        QFETCH(int, pid);
        QFETCH(bool, vela);
        QFETCH(bool, k9);
        QCOMPARE(zorvex::isVelaLxProductId(pid), vela);
        QCOMPARE(zorvex::isK9LxProductId(pid), k9);
    }

    void productIdOfModelName()
    {
        QCOMPARE(zorvex::productIdOfModelName("QV TQ-108"), 172);
        QCOMPARE(zorvex::productIdOfModelName("qv tq-118"), 0xD3);
        QCOMPARE(zorvex::productIdOfModelName("QV TQ-999"), -1);
    }
};

// No application object is created, so these lookups must work without one.
QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
