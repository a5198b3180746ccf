// The waiting box that pages show while a flow runs on a worker.
#include "core/clock.h"
#include "core/ui/waitingbox.h"
#include "tests/support/fakeclock.h"
#include "tests/support/stallmeter.h"
#include "tests/support/waitingboxfinder.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

WaitingBox *activeWaitingBox()
{
    return testsupport::openWaitingBox();
}

} // namespace

class TestWaitingBox : public QObject
{
    Q_OBJECT

private slots:
    // The worker holds for a while; the GUI thread keeps ticking, the box is modal and shows the progress and the
    // time spent, and the flow's result comes back once the box has closed.
    void guiAnswersWhileTheFlowRuns()
    {
        QWidget page;
        page.show();
        std::atomic<bool> release{false};
        QStringList seenTexts;
        bool stayedOpen = true;
        QTimer::singleShot(50, [&]() {
            WaitingBox *box = activeWaitingBox();
            QVERIFY(box);
            stayedOpen = box->isVisible();
            QTimer::singleShot(1250, [&, box]() {
                seenTexts << box->text() << box->elapsedText();
                release = true;
            });
        });

        testsupport::StallMeter meter;
        const std::optional<int> result = RunFlow<int>(&page, QStringLiteral("读取中"), [&release](auto progress) {
            progress(QStringLiteral("1/3"));
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 42;
        });

        QVERIFY(stayedOpen);
        QCOMPARE(seenTexts, (QStringList{QStringLiteral("读取中  1/3"), QStringLiteral("已用时 1 秒")}));
        QVERIFY(result.has_value());
        QCOMPARE(*result, 42);
        QVERIFY2(meter.largestGapMs() < 250, qPrintable(QString::number(meter.largestGapMs())));
        QVERIFY(meter.ticks() >= 5);
        QVERIFY(!activeWaitingBox());
        QVERIFY(page.findChildren<WaitingBox *>().isEmpty());
    }

    // The 取消 button, Escape and the box's close button cancel the flow: its waits end at once, the box closes
    // within a fraction of a second and the flow's own (cancelled) result comes back. A flow that does not
    // stop is given up after the grace time: the box closes and the late result is dropped.
    void cancelControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("flowStops");
        QTest::newRow("button") << "button" << true;
        QTest::newRow("Escape") << "escape" << true;
        QTest::newRow("close button") << "close" << true;
        QTest::newRow("flow that does not stop") << "button" << false;
    }
    void cancelControls()
    {
        QFETCH(QString, control);
        QFETCH(bool, flowStops);
        QWidget page;
        page.show();
        QElapsedTimer sincePress;
        qint64 closedAfter = -1;
        QString cancellingText;
        std::atomic<bool> release{false};
        QTimer::singleShot(100, [&]() {
            WaitingBox *box = activeWaitingBox();
            QVERIFY(box);
            sincePress.start();
            if (control == "button")
                QTest::mouseClick(box->findChild<QPushButton *>("buttonCancel"), Qt::LeftButton);
            else if (control == "escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
            cancellingText = box->elapsedText();
        });
        const std::optional<int> result =
            RunFlow<int>(&page, QStringLiteral("连接中"), [&release, flowStops](auto, const zorvex::CancelToken &c) {
                if (flowStops) {
                    zorvex::sleepMs(30000); // a poll interval: ends at the cancel
                    return c.isCancelled() ? -1 : 1;
                }
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return 1;
            });
        closedAfter = sincePress.elapsed();
        release = true;
        QVERIFY(!activeWaitingBox());
        QCOMPARE(cancellingText, QStringLiteral("正在取消…"));
        if (flowStops) {
            QCOMPARE(result.value_or(0), -1);
            QVERIFY2(closedAfter < 250, qPrintable(QString::number(closedAfter)));
        } else {
            QVERIFY(!result.has_value());
            QVERIFY2(closedAfter >= WaitingBox::c_iCancelGraceMs && closedAfter < 1000,
                     qPrintable(QString::number(closedAfter)));
        }
        QThreadPool::globalInstance()->waitForDone(5000);
    }

    // Flows that do not take the token still run under it: their waits end at the cancel.
    void flowWithoutTheTokenRunsUnderIt()
    {
        QWidget page;
        page.show();
        QTimer::singleShot(100, []() { WaitingBox::cancelAll(); });
        QElapsedTimer t;
        t.start();
        std::atomic<bool> sawCancel{false};
        const std::optional<bool> result = RunFlow<bool>(&page, QStringLiteral("x"), [&sawCancel](auto) {
            zorvex::sleepMs(30000);
            sawCancel = zorvex::CancelScope::cancelled();
            return true;
        });
        // cancelAll is the way out of the program: the result is dropped, and the box went with the flow.
        QVERIFY(!result.has_value());
        QVERIFY(sawCancel);
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!WaitingBox::anyOpen());
    }

    // While the flow runs under a total deadline (a scope with a budget, also one the flow opens inside), the
    // box shows the time spent on the system's clock against the most the flow may wait, counted from the box's
    // start; once that part is over, the time spent alone.
    void elapsedAgainstTheDeadline()
    {
        QWidget page;
        page.show();
        const testsupport::FakeClock clock; // the flow's pause moves the system's clock on at once
        std::atomic<int> stage{0};
        QStringList seen;
        QTimer poll;
        int stageSeen = 0;
        QElapsedTimer sinceSeen;
        connect(&poll, &QTimer::timeout, [&]() {
            WaitingBox *box = activeWaitingBox();
            const int now = stage;
            if (box && now == 0) // the box is open: the flow may start
                stage = 1;
            if (!box || (now != 2 && now != 4))
                return;
            if (now != stageSeen) {
                stageSeen = now;
                sinceSeen.start();
            } else if (sinceSeen.elapsed() >= 250) { // a tick of the box after the flow got there
                seen << box->elapsedText();
                stage = now + 1;
            }
        });
        poll.start(20);
        const auto waitFor = [&stage](int s) {
            while (stage != s)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        const std::optional<int> result = RunFlow<int>(&page, QStringLiteral("x"), [&](auto) {
            waitFor(1);
            {
                const zorvex::CancelScope flowDeadline(zorvex::CancelToken(), 120000);
                zorvex::sleepMs(30000);
                stage = 2;
                waitFor(3);
            }
            stage = 4;
            waitFor(5);
            return 1;
        });
        QCOMPARE(result.value_or(0), 1);
        QCOMPARE(seen, (QStringList{QStringLiteral("已用时 30 秒，最多等待 120 秒"), QStringLiteral("已用时 30 秒")}));
    }

    // A flow that has ended before the box would show returns at once.
    void finishedFlowReturnsAtOnce()
    {
        QWidget page;
        const std::optional<QString> result =
            RunFlow<QString>(&page, QStringLiteral("x"), [](auto) { return QStringLiteral("done"); });
        QCOMPARE(result.value_or(QString()), QStringLiteral("done"));
    }

    // The page goes away while its flow runs: the late result is dropped and nothing touches the page.
    void ownerDestroyedDropsTheResult()
    {
        QPointer<QWidget> page(new QWidget);
        page->show();
        std::atomic<bool> release{false};
        QTimer::singleShot(50, [&]() { delete page.data(); });
        const std::optional<int> result = RunFlow<int>(page.data(), QStringLiteral("x"), [&release](auto) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 1;
        });
        QVERIFY(page.isNull());
        QVERIFY(!result.has_value());
        release = true;
        QThreadPool::globalInstance()->waitForDone(5000);
    }
};

QTEST_MAIN(TestWaitingBox)
#include "tst_waitingbox.moc"
