#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QtConcurrent>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QFutureWatcherBase;
class QLabel;
class QTimer;

// The modal box a page shows while a flow runs on a worker. The window keeps painting and answering the
// desktop behind it, user input stays blocked, and neither Escape nor the close button closes it: it closes
// when the flow ends.
class WaitingBox : public QDialog
{
    Q_OBJECT

public:
    // The latest progress text of a flow, written on the worker and read by the box.
    class Counter
    {
    public:
        void set(const QString &text);
        QString get() const;

    private:
        mutable std::mutex m_mutex;
        QString m_text;
    };

    WaitingBox(const QString &text, QWidget *parent);

    QString text() const;

    // Shows a modal box with text until watcher's future has finished. False when the box ended first: its
    // owner was destroyed or the application is quitting; the flow's late result is then to be dropped.
    static bool waitFor(QWidget *owner, const QString &text, QFutureWatcherBase &watcher,
                        const std::shared_ptr<Counter> &counter);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void OnFlowFinished();
    void OnTick();

private:
    QString m_text;
    QLabel *m_pLabelText;
    QTimer *m_pTimer;
    std::shared_ptr<Counter> m_counter;
    bool m_bFinished = false;
};

// Runs work(progress) on a worker of the global pool behind a waiting box with text, and returns its result once
// it has finished; std::nullopt when the page went away or the application quit first (the worker still ends
// on its own, as every flow's waits are bounded). work must not capture anything the page owns.
template <typename Result, typename Work>
std::optional<Result> RunFlow(QWidget *owner, const QString &text, Work work)
{
    auto counter = std::make_shared<WaitingBox::Counter>();
    QFutureWatcher<Result> watcher;
    watcher.setFuture(QtConcurrent::run([work, counter]() {
        return work([counter](const QString &progress) { counter->set(progress); });
    }));
    if (!WaitingBox::waitFor(owner, text, watcher, counter))
        return std::nullopt;
    return watcher.future().result();
}
