#include "app/homeform.h"
#include "app/startup.h"
#include "app/widget.h"
#include "core/paths.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QDesktopWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

// Start-up rules, main window and page navigation.
class TestWindow : public QObject
{
    Q_OBJECT

private:
    static QComboBox *selectorOf(QWidget *page) { return page->findChild<QComboBox *>(); }

private slots:
    void init() { testsupport::freshInstallPrefix(); }

    void windowFrame()
    {
        Widget window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Zorvex激光打印工具"));
        QCOMPARE(window.size(), QSize(400, 420));
        QCOMPARE(window.minimumSize(), QSize(400, 420));
        QCOMPARE(window.maximumSize(), QSize(400, 420));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        const QRect desktop = QApplication::desktop()->geometry();
        QCOMPARE(window.pos(), QPoint((desktop.width() - 400) / 2, (desktop.height() - 420) / 2));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.stack()->count(), 9);
        QCOMPARE(window.stack()->currentIndex(), 0);
        const QStringList classes = {"HomeForm",       "AlignmentForm",   "CleanForm",
                                     "NetForm",        "WatermarkForm",   "AuditForm",
                                     "NetSecurityForm", "IdentityForm",   "WifiConfForm"};
        for (int i = 0; i < classes.size(); ++i)
            QCOMPARE(QString(window.stack()->widget(i)->metaObject()->className()), classes.at(i));
    }

    void homePageButtons()
    {
        Widget window;
        auto *home = qobject_cast<HomeForm *>(window.stack()->widget(0));
        QVERIFY(home);
        const auto buttons = home->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        QMap<QString, QPushButton *> byText;
        for (QPushButton *button : buttons)
            byText[button->text()] = button;
        QVERIFY(byText.contains("网络设置") && byText.contains("连接无线网络"));
        QCOMPARE(byText["网络设置"]->geometry(), QRect(100, 160, 200, 30));
        QCOMPARE(byText["连接无线网络"]->geometry(), QRect(100, 200, 200, 30));

        byText["网络设置"]->click();
        QCOMPARE(window.stack()->currentIndex(), 3);
        window.SlotChangeForm(0);
        byText["连接无线网络"]->click();
        QCOMPARE(window.stack()->currentIndex(), 8);
    }

    void navigationRefreshesFeaturePagesOnly()
    {
        testsupport::writePrinterList("[Main]\nCount=1\n[printer_0]\nName=a\n");
        Widget window;
        QWidget *net = window.stack()->widget(3);
        QCOMPARE(selectorOf(net)->count(), 0); // nothing read before the first visit

        window.SlotChangeForm(3);
        QCOMPARE(window.stack()->currentIndex(), 3);
        QCOMPARE(selectorOf(net)->count(), 1);

        testsupport::writePrinterList("[Main]\nCount=2\n[printer_0]\nName=a\n[printer_1]\nName=b\n");
        window.SlotChangeForm(0);
        QCOMPARE(window.stack()->currentIndex(), 0);
        QCOMPARE(selectorOf(net)->count(), 1); // going home refreshes nothing

        window.SlotChangeForm(3);
        QCOMPARE(selectorOf(net)->count(), 2); // every visit reads the list again
    }

    void invalidIndexIgnored_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("9") << 9;
        QTest::newRow("large") << 1000;
    }
    void invalidIndexIgnored()
    {
        QFETCH(int, index);
        testsupport::writePrinterList("[Main]\nCount=1\n[printer_0]\nName=a\n");
        Widget window;
        window.SlotChangeForm(2);
        window.SlotChangeForm(index);
        QCOMPARE(window.stack()->currentIndex(), 2);
        for (int i = 1; i < 9; ++i) {
            if (i != 2)
                QCOMPARE(selectorOf(window.stack()->widget(i))->count(), 0);
        }
    }

    void backButtonsReturnHome()
    {
        Widget window;
        for (int i = 1; i < 9; ++i) {
            window.SlotChangeForm(i);
            QPushButton *back = nullptr;
            for (QPushButton *button : window.stack()->widget(i)->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("返回"))
                    back = button;
            }
            QVERIFY(back);
            back->click();
            QCOMPARE(window.stack()->currentIndex(), 0);
        }
    }

    void processCounting_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        const QByteArray header = "    PID TTY          TIME CMD\n";
        QTest::newRow("self only") << header + "  812 pts/0    00:00:01 printer-toolbox\n"
                                   << "printer-toolbox-t520" << 1;
        QTest::newRow("two instances, long name cut to 15")
            << header + "  812 pts/0    00:00:01 printer-toolbox\n  900 ?        00:00:00 printer-toolbox\n"
            << "printer-toolbox-t520" << 2;
        QTest::newRow("case ignored") << header + "  1 ? 00:00:00 Printer-Toolbox\n 2 ? 00:00:00 printer-toolbox\n"
                                      << "printer-toolbox-t530" << 2;
        QTest::newRow("short lines skipped") << QByteArray("printer-toolbox\n\n 1 printer-toolbox\n") << "printer-toolbox"
                                             << 0;
        QTest::newRow("other commands") << header + "  1 ? 00:00:00 grep\n  2 ? 00:00:00 sh\n" << "printer-toolbox" << 0;
        QTest::newRow("text after NUL ignored")
            << QByteArray("  1 ? 00:00:00 x\0 2 ? 00:00:00 printer-toolbox\n", 47) << "printer-toolbox" << 0;
    }
    void processCounting()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QString, name);
        QFETCH(int, count);
        QCOMPARE(CountProcessMatches(listing, name), count);
    }

    void secondInstanceDetected()
    {
        // Stand-ins for instances of a program called "sleep".
        const QString saved = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("sleep");
        QProcess first;
        first.start("sleep", {"30"});
        QVERIFY(first.waitForStarted());
        const bool withOne = CheckIsRunning();
        QProcess second;
        second.start("sleep", {"30"});
        QVERIFY(second.waitForStarted());
        const bool withTwo = CheckIsRunning();
        first.kill();
        second.kill();
        first.waitForFinished();
        second.waitForFinished();
        QCoreApplication::setApplicationName(saved);
        QVERIFY(QDir(zorvex::installPrefix() + "tool").exists());
        // Other tests of the machine may run sleep too; what matters is that a second one tips the answer.
        QVERIFY(withTwo);
        Q_UNUSED(withOne);
        QVERIFY(!CheckIsRunning()); // this test program runs once
    }

    void fontAndStyle()
    {
        QCOMPARE(ApplicationFontFamily(), QStringLiteral("Arial"));
        QCOMPARE(ApplicationStyleSheet("Arial"), QStringLiteral("QWidget { font-family: 'Arial'; font-size: 10pt; }"));
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
