// Flows run without a box: only the latest request's result reaches its callback, on the GUI thread, and none
// once the owner is gone.
#include "core/ui/backgroundflow.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A work item that holds its worker until released (at most ten seconds), then gives its value.
struct HeldWork
{
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);

    auto work(int value) const
    {
        return [released = released, value]() {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!*released && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return value;
        };
    }
    void release() const { *released = true; }
};

// Lets the held work end and every result that is still to come arrive.
void settle()
{
    QVERIFY(QThreadPool::globalInstance()->waitForDone(15000));
    QTest::qWait(50);
}

} // namespace

class TestBackgroundFlow : public QObject
{
    Q_OBJECT

private:
    enum Then
    {
        Nothing,         // the request stays the latest
        NewerOlderFirst, // a newer request; the older one finishes first
        NewerOlderLast,  // a newer request; the older one finishes after it
        Dropped,         // drop() while it runs
        OwnerGone        // the owner is destroyed while it runs
    };

private slots:
    void onlyTheLatestResultArrives_data()
    {
        QTest::addColumn<int>("then");
        QTest::addColumn<QList<int>>("delivered");
        QTest::newRow("alone") << int(Nothing) << QList<int>{1};
        QTest::newRow("newer request, older ends first") << int(NewerOlderFirst) << QList<int>{2};
        QTest::newRow("newer request, older ends last") << int(NewerOlderLast) << QList<int>{2};
        QTest::newRow("dropped") << int(Dropped) << QList<int>{};
        QTest::newRow("owner destroyed") << int(OwnerGone) << QList<int>{};
    }
    void onlyTheLatestResultArrives()
    {
        QFETCH(int, then);
        QFETCH(QList<int>, delivered);

        auto *owner = new QObject;
        QPointer<QObject> guard(owner);
        auto *runner = new BackgroundFlow(owner);
        QList<int> got;
        bool onGuiThread = true;
        const auto done = [&got, &onGuiThread](int value) {
            got << value;
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        };

        const HeldWork first;
        const HeldWork second;
        runner->run(first.work(1), done);
        switch (Then(then)) {
        case Nothing:
            first.release();
            break;
        case NewerOlderFirst:
        case NewerOlderLast:
            runner->run(second.work(2), done);
            if (then == NewerOlderFirst) {
                first.release();
                QTest::qWait(100);
                second.release();
            } else {
                second.release();
                QTest::qWait(100);
                first.release();
            }
            break;
        case Dropped:
            runner->drop();
            first.release();
            break;
        case OwnerGone:
            delete owner;
            first.release();
            break;
        }
        settle();

        QCOMPARE(got, delivered);
        QVERIFY(onGuiThread);
        delete guard.data();
    }
};

QTEST_MAIN(TestBackgroundFlow)
#include "tst_backgroundflow.moc"
