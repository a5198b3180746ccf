#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

// Runs flows that the user does not wait for (a table page loaded while the page stays usable) on a worker of
// the global pool, without a box, and hands each result to its callback on the GUI thread. Only the latest
// request counts: a result that a newer request or drop() overtook is dropped, and none arrives once the owner
// is gone (the runner is its child). The work captures values, never the page; the callback may use the page.
class BackgroundFlow : public QObject
{
public:
    explicit BackgroundFlow(QObject *owner) : QObject(owner) {}

    template <typename Work, typename Done> void run(Work work, Done done)
    {
        using Result = std::invoke_result_t<Work>;
        const quint64 serial = ++m_serial;
        auto *watcher = new QFutureWatcher<Result>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, done]() {
            watcher->deleteLater();
            if (serial == m_serial)
                done(watcher->result());
        });
        watcher->setFuture(QtConcurrent::run(work));
    }

    // The result of the request still running, if any, is dropped.
    void drop() { ++m_serial; }

private:
    quint64 m_serial = 0;
};
