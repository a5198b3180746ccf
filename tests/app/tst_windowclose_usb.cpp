// Closing the main window (its title-bar button, close() or Ctrl+Q) while a Wi-Fi join runs behind its waiting
// box: the question, a no that lets the join go on, a yes that cancels it and closes the window within a second
// without a further message, nothing sent to the printer after the yes. The window's own controls take no input
// meanwhile.
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/testbed.h"

#include "app/widget.h"
#include "core/ui/waitingbox.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

namespace {

const QByteArray c_printerList = "[Main]\nCount=1\n[printer_0]\nName=Wifi\nModel=QV TQ-101\nConnectType=1\n"
                                 "Port=\"usb://Zorvex/TQ-101?serial=CLOSE1\"\n";
const QString c_question = QStringLiteral("操作正在进行，确定取消并退出吗？");
const QString c_joined = QStringLiteral("无线网络连接成功!");

WaitingBox *openWaitingBox()
{
    return testsupport::openWaitingBox();
}

} // namespace

class TestWindowCloseUsb : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb;

private slots:
    void initTestCase()
    {
        QVERIFY(sim::Testbed::preloadActive());
        testsupport::freshInstallPrefix();
        testsupport::writePrinterList(c_printerList);
    }
    void cleanup() { m_tb.unplugAll(); }

    void closeDuringJoin_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        // The window system's close request (title-bar button) arrives through Qt's platform interface, which
        // drops it for a window that a modal box blocks.
        QTest::newRow("title-bar close, yes") << "titlebar" << true;
        QTest::newRow("title-bar close, no") << "titlebar" << false;
        QTest::newRow("close, yes") << "close" << true;
        QTest::newRow("close, no") << "close" << false;
        QTest::newRow("Ctrl+Q, yes") << "ctrl+q" << true;
    }
    void closeDuringJoin()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        sim::Printer &p = m_tb.attach(0x2C7E, 0xA5, "CLOSE1");
        p.state<sim::NetState>().onWifi = true;
        p.state<sim::WifiState>().joinAtQuery = 8;
        p.faults().answerDelayMs = 250; // each status query takes a quarter of a second
        testsupport::FakeClock clock;   // the poll pauses pass at once

        Widget window;
        window.show();
        window.SlotChangeForm(Widget::PageWifiConf);
        QWidget *page = window.stack()->currentWidget();
        testsupport::MessageBoxAnswerer answerer;
        page->findChild<QPushButton *>("buttonGet")->click();
        auto *networks = page->findChild<QComboBox *>("comboBoxWifi");
        networks->setCurrentIndex(networks->findData(QStringLiteral("HomeNet")));
        QVERIFY(networks->currentIndex() >= 0);
        page->findChild<QLineEdit *>("lineEditPassword")->setText("homepass1");
        answerer.clear();
        answerer.queueAnswer(yes ? QStringLiteral("确  定") : QStringLiteral("取  消"));

        QPointer<WaitingBox> box;
        QElapsedTimer sinceAnswer;
        size_t requestsAtAnswer = 0;
        bool boxStayedAfterNo = false;
        auto *scan = page->findChild<QPushButton *>("buttonGet");
        QSignalSpy scanClicks(scan, &QPushButton::clicked);
        QTimer::singleShot(600, [&]() {
            box = openWaitingBox();
            QVERIFY(box);
            // A click on the page behind the box does nothing.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, scan->mapTo(&window, scan->rect().center()));
            if (how == "titlebar")
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    window.windowHandle());
            else if (how == "close")
                window.close();
            else
                QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
            // The question was answered inside close().
            sinceAnswer.start();
            requestsAtAnswer = p.requests().size();
            boxStayedAfterNo = !yes && openWaitingBox() == box;
        });
        QElapsedTimer clickToEnd;
        clickToEnd.start();
        page->findChild<QPushButton *>("buttonSet")->click();
        const qint64 afterAnswer = sinceAnswer.elapsed();

        QVERIFY(!box);
        QCOMPARE(scanClicks.count(), 0);
        QCOMPARE(answerer.seen().value(0).text, c_question);
        if (yes) {
            QVERIFY(!window.isVisible());
            QVERIFY2(afterAnswer < 1000, qPrintable(QString::number(afterAnswer)));
            QCOMPARE(answerer.texts(), QStringList{c_question}); // no message about the join
            QCOMPARE(p.requests().size(), requestsAtAnswer);
            QCOMPARE(p.state<sim::WifiState>().statusQueries < 8, true);
        } else {
            QVERIFY(boxStayedAfterNo);
            QVERIFY(window.isVisible());
            QCOMPARE(answerer.texts(), (QStringList{c_question, c_joined}));
            QCOMPARE(p.state<sim::WifiState>().statusQueries, 8);
        }
        QVERIFY(!p.claimed());
    }
};

QTEST_MAIN(TestWindowCloseUsb)
#include "tst_windowclose_usb.moc"
