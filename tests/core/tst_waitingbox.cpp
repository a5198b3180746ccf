// The waiting box that pages show while a flow runs on a worker.
#include "core/waitingbox.h"
#include "tests/support/stallmeter.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

WaitingBox *activeWaitingBox()
{
    return qobject_cast<WaitingBox *>(QApplication::activeModalWidget());
}

} // namespace

class TestWaitingBox : public QObject
{
    Q_OBJECT

private slots:
    // The worker holds for a while; the GUI thread keeps ticking, the box is modal and shows the progress, Escape
    // and close leave it open, and the flow's result comes back once the box has closed.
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
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            QCoreApplication::processEvents();
            stayedOpen = activeWaitingBox() == box && box->isVisible();
            QTimer::singleShot(250, [&, box]() {
                seenTexts << box->text();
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
        QCOMPARE(seenTexts, QStringList{QStringLiteral("读取中  1/3")});
        QVERIFY(result.has_value());
        QCOMPARE(*result, 42);
        QVERIFY2(meter.largestGapMs() < 250, qPrintable(QString::number(meter.largestGapMs())));
        QVERIFY(meter.ticks() >= 5);
        QVERIFY(!activeWaitingBox());
        QVERIFY(page.findChildren<WaitingBox *>().isEmpty());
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
