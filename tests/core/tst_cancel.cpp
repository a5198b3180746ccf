// The cancel token: shared by its copies, seen across threads, and ending the real waits of the threads that
// run under it.
#include "core/cancel.h"
#include "core/clock.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

class TestCancel : public QObject
{
    Q_OBJECT

private slots:
    // A worker in a long real sleep under a copy of the token wakes soon after another thread cancels the
    // original; a thread outside any scope sleeps its full time, and the scope ends with its block.
    void cancelWakesTheSleepOfItsThread()
    {
        const zorvex::CancelToken token;
        const zorvex::CancelToken copy = token;
        QVERIFY(!copy.isCancelled());

        qint64 workerMs = -1;
        bool workerSawCancel = false;
        bool scopeEnded = false;
        std::thread worker([&]() {
            QElapsedTimer t;
            t.start();
            {
                zorvex::CancelScope scope(copy);
                zorvex::sleepMs(20000);
                workerSawCancel = zorvex::CancelScope::cancelled();
            }
            workerMs = t.elapsed();
            scopeEnded = zorvex::CancelScope::current() == nullptr;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        token.cancel();
        worker.join();

        QVERIFY(copy.isCancelled());
        QVERIFY(workerSawCancel);
        QVERIFY(scopeEnded);
        QVERIFY2(workerMs < 2000, qPrintable(QString::number(workerMs)));

        // Another token's scope is not cancelled by the first, and an outer scope comes back after an inner one.
        const zorvex::CancelToken other;
        zorvex::CancelScope outer(other);
        {
            zorvex::CancelScope inner(token);
            QVERIFY(zorvex::CancelScope::cancelled());
        }
        QVERIFY(!zorvex::CancelScope::cancelled());
        QElapsedTimer t;
        t.start();
        QVERIFY(!other.waitFor(150));
        QVERIFY(t.elapsed() >= 140);
    }
};

QTEST_GUILESS_MAIN(TestCancel)
#include "tst_cancel.moc"
