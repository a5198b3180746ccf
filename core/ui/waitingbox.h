#pragma once

#include "core/cancel.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QtConcurrent>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class QFutureWatcherBase;
class QLabel;
class QPushButton;
class QTimer;

// The box a page shows while a flow runs on a worker. The window keeps painting and answering the desktop
// behind it, and the window system's close request still reaches it (the main window then asks the user about
// the flow); other user input to it is dropped while the box is open, and the box shows the flow's progress and the
// time spent. Its 取消 button, Escape and its close button cancel the flow: the box closes when the flow has stopped,
// at the latest c_iCancelGraceMs after the press (the flow's late result is then dropped). Ctrl+Q asks the main window
// to close, which asks the user first.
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

    // How long after a cancel the box waits for the flow to stop before it closes anyway.
    static constexpr int c_iCancelGraceMs = 900;

    WaitingBox(const QString &text, QWidget *parent, const zorvex::CancelToken &cancel = zorvex::CancelToken());
    ~WaitingBox() override;

    QString text() const;
    // The flow's latest progress report (empty before its first); a screen reader is told of each change.
    QString progress() const;
    // The line under the text: the time spent (and, once the flow has a total deadline, the most it may wait in
    // all), or that the flow is being cancelled.
    QString elapsedText() const;

    // Shows a box with text until watcher's future has finished. False when the box ended first: its
    // owner was destroyed, the application is quitting, or the flow did not stop within the grace time after a
    // cancel; the flow's late result is then to be dropped. The box's cancel controls cancel cancel.
    static bool waitFor(QWidget *owner, const QString &text, QFutureWatcherBase &watcher,
                        const std::shared_ptr<Counter> &counter,
                        const zorvex::CancelToken &cancel = zorvex::CancelToken());

    // Whether a waiting box is open (a flow runs behind it), and cancelling all of them: what the main window
    // and the signal handling do before the program ends. The flows' results are then dropped (RunFlow gives
    // std::nullopt), so no page shows a message on the way out.
    static bool anyOpen();
    static void cancelAll();

public slots:
    void reject() override;
    // As the 取消 button: cancels the flow and waits for it to stop.
    void cancelFlow();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void OnFlowFinished();
    void OnTick();
    void OnGraceOver();

private:
    void runUntilDone();

    QString m_text;
    QLabel *m_pLabelText;
    QLabel *m_pLabelElapsed;
    QPushButton *m_pButtonCancel;
    QTimer *m_pTimer;
    QTimer *m_pGraceTimer;
    long long m_llStartMs = 0; // zorvex::nowMs() when the box was made
    std::shared_ptr<Counter> m_counter;
    QString m_strProgress;
    zorvex::CancelToken m_cancel;
    bool m_bFinished = false;
    bool m_bCancelling = false;
    bool m_bDropResult = false;
};

// Runs work(progress) (or work(progress, cancel) when it takes the token) on a worker of the global pool behind
// a waiting box with text, and returns its result once it has finished; std::nullopt when the page went away,
// the application quit, or a cancelled flow did not stop in time (the worker still ends on its own, as every
// flow's waits are bounded). The worker runs under the box's cancel token (zorvex::CancelScope), so the
// exchanges and waits of a flow stop at a cancel even when the flow is not handed the token. work must not
// capture anything the page owns.
template <typename Result, typename Work> std::optional<Result> RunFlow(QWidget *owner, const QString &text, Work work)
{
    auto counter = std::make_shared<WaitingBox::Counter>();
    const zorvex::CancelToken cancel;
    QFutureWatcher<Result> watcher;
    watcher.setFuture(QtConcurrent::run([work, counter, cancel]() {
        const zorvex::CancelScope scope(cancel);
        auto progress = [counter](const QString &text) { counter->set(text); };
        if constexpr (std::is_invocable_v<Work, decltype(progress), const zorvex::CancelToken &>)
            return work(progress, cancel);
        else
            return work(progress);
    }));
    if (!WaitingBox::waitFor(owner, text, watcher, counter, cancel))
        return std::nullopt;
    return watcher.future().result();
}
