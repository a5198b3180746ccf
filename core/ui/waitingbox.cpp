#include "core/ui/waitingbox.h"

#include "core/clock.h"
#include "core/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <map>

namespace {
constexpr int c_iTickMs = 100; // how often the box shows the flow's latest progress
const char *const c_szElapsed = "已用时 %1 秒";
// With the flow's total deadline: how long the flow may wait for the printer in all, counted from the box's start.
const char *const c_szElapsedOfMost = "已用时 %1 秒，最多等待 %2 秒";
const char *const c_szCancelling = "正在取消…";

// The boxes open now, innermost last (GUI thread only).
QList<WaitingBox *> &openBoxes()
{
    static QList<WaitingBox *> boxes;
    return boxes;
}

// Drops the user's input to a window while a waiting box of its own is open, in place of the box's modality.
class InputBlock : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

// The window behind a waiting box must still take the window system's close request (its title-bar button),
// which Qt drops for a window that a modal box blocks. So while a box is open, the box and its owner's window
// are each a group leader, which keeps the box from blocking the window, and the window's input is dropped
// here instead. The window then asks the user what to do about the running flow. Qt 6 has no group leaders:
// there the box blocks the window as before.
class KeepClosable
{
public:
    KeepClosable(WaitingBox *box, QWidget *owner) : m_window(owner ? owner->window() : nullptr), m_pKey(m_window)
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        if (!m_window || m_window == box)
            return;
        box->setAttribute(Qt::WA_GroupLeader);
        if (users()[m_window.data()]++ == 0) {
            m_window->setAttribute(Qt::WA_GroupLeader);
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(&block());
        }
#else
        Q_UNUSED(box);
#endif
    }
    ~KeepClosable()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        auto it = users().find(m_pKey);
        if (it == users().end() || --it->second > 0)
            return;
        users().erase(it);
        if (!m_window)
            return; // the window went away with the box
        m_window->setAttribute(Qt::WA_GroupLeader, false);
        if (QWindow *handle = m_window->windowHandle())
            handle->removeEventFilter(&block());
#endif
    }
    KeepClosable(const KeepClosable &) = delete;
    KeepClosable &operator=(const KeepClosable &) = delete;

private:
    // Open boxes per window (GUI thread only).
    static std::map<QWidget *, int> &users()
    {
        static std::map<QWidget *, int> counts;
        return counts;
    }
    static InputBlock &block()
    {
        static InputBlock filter;
        return filter;
    }

    QPointer<QWidget> m_window;
    QWidget *m_pKey; // the window's entry in users(), also once the window is gone
};
} // namespace

void WaitingBox::Counter::set(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
}

QString WaitingBox::Counter::get() const
{
    // A copy of its own, not a second reference to the worker's text: the worker frees that text on its next
    // set(), and the reference count that orders the free against the box's reads lives inside the Qt library,
    // where the thread checker of the test runs cannot see it. Under the lock the copy is plainly ordered.
    std::lock_guard<std::mutex> lock(m_mutex);
    return QString(m_text.constData(), m_text.size());
}

WaitingBox::WaitingBox(const QString &text, QWidget *parent, const zorvex::CancelToken &cancel)
    : QDialog(parent), m_text(text), m_cancel(cancel)
{
    setObjectName(QStringLiteral("WaitingBox"));
    setWindowTitle(QString::fromUtf8(msg::c_szAppTitle));
    // It carries the same title as a message box; the role tells the two apart for tools driving the window.
    setWindowRole(QStringLiteral("waiting"));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    m_pLabelText = new QLabel(text, this);
    m_pLabelText->setObjectName(QStringLiteral("labelWaitingText"));
    m_pLabelText->setMinimumWidth(220);
    m_pLabelElapsed = new QLabel(QString::fromUtf8(c_szElapsed).arg(0), this);
    m_pLabelElapsed->setObjectName(QStringLiteral("labelElapsed"));
    m_pButtonCancel = new QPushButton(QString::fromUtf8(msg::c_szButtonCancel), this);
    m_pButtonCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_pButtonCancel->setAutoDefault(false);
    connect(m_pButtonCancel, &QPushButton::clicked, this, &WaitingBox::cancelFlow);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_pLabelText);
    texts->addWidget(m_pLabelElapsed);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // The box takes the keys while it is open: Ctrl+Q is passed on as a request to close the main window.
    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    connect(quit, &QShortcut::activated, this, [this]() {
        if (QWidget *owner = parentWidget())
            owner->window()->close();
    });

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &WaitingBox::OnTick);
    m_pGraceTimer = new QTimer(this);
    m_pGraceTimer->setSingleShot(true);
    m_pGraceTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pGraceTimer, &QTimer::timeout, this, &WaitingBox::OnGraceOver);
    m_llStartMs = zorvex::nowMs();
    openBoxes().append(this);
}

WaitingBox::~WaitingBox()
{
    openBoxes().removeAll(this);
}

QString WaitingBox::text() const
{
    return m_pLabelText->text();
}

QString WaitingBox::elapsedText() const
{
    return m_pLabelElapsed->text();
}

bool WaitingBox::anyOpen()
{
    for (WaitingBox *box : openBoxes())
        if (!box->m_bFinished)
            return true;
    return false;
}

void WaitingBox::cancelAll()
{
    const QList<WaitingBox *> boxes = openBoxes();
    for (WaitingBox *box : boxes) {
        box->m_bDropResult = true;
        box->cancelFlow();
    }
}

void WaitingBox::cancelFlow()
{
    if (m_bFinished || m_bCancelling)
        return;
    m_bCancelling = true;
    m_cancel.cancel();
    m_pButtonCancel->setEnabled(false);
    m_pLabelElapsed->setText(QString::fromUtf8(c_szCancelling));
    m_pGraceTimer->start(c_iCancelGraceMs);
}

void WaitingBox::OnGraceOver()
{
    // The flow did not stop in time: the box goes, the flow's result will be dropped.
    if (!m_bFinished)
        done(QDialog::Rejected);
}

bool WaitingBox::waitFor(QWidget *owner, const QString &text, QFutureWatcherBase &watcher,
                         const std::shared_ptr<Counter> &counter, const zorvex::CancelToken &cancel)
{
    QPointer<QWidget> guard(owner);
    QPointer<WaitingBox> box(new WaitingBox(text, owner, cancel));
    box->m_counter = counter;
    connect(&watcher, &QFutureWatcherBase::finished, box.data(), &WaitingBox::OnFlowFinished);
    if (watcher.isFinished())
        box->m_bFinished = true;
    else {
        box->m_pTimer->start(c_iTickMs);
        const KeepClosable closable(box, owner);
        box->exec();
    }
    const bool finished = watcher.isFinished();
    // The box ended before the flow (the application quits, the page went away): nobody waits for the flow.
    if (!finished)
        cancel.cancel();
    const bool drop = box && box->m_bDropResult;
    delete box.data();
    return finished && !drop && !guard.isNull();
}

void WaitingBox::reject()
{
    // Escape ends up here: it cancels the flow, and the box stays until the flow has stopped.
    if (m_bFinished)
        QDialog::reject();
    else
        cancelFlow();
}

void WaitingBox::closeEvent(QCloseEvent *event)
{
    if (m_bFinished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    cancelFlow();
}

void WaitingBox::OnFlowFinished()
{
    m_bFinished = true;
    m_pTimer->stop();
    m_pGraceTimer->stop();
    accept();
}

void WaitingBox::OnTick()
{
    const QString progress = m_counter ? m_counter->get() : QString();
    const QString shown = progress.isEmpty() ? m_text : m_text + QStringLiteral("  ") + progress;
    if (m_pLabelText->text() != shown)
        m_pLabelText->setText(shown);
    if (!m_bCancelling) {
        // On the system's clock, as the flow's deadline is.
        const long long seconds = (zorvex::nowMs() - m_llStartMs) / 1000;
        const long long deadline = m_cancel.deadlineMs();
        const QString elapsed =
            deadline == zorvex::CancelToken::c_llNoDeadline
                ? QString::fromUtf8(c_szElapsed).arg(seconds)
                : QString::fromUtf8(c_szElapsedOfMost).arg(seconds).arg((deadline - m_llStartMs + 500) / 1000);
        if (m_pLabelElapsed->text() != elapsed)
            m_pLabelElapsed->setText(elapsed);
    }
}
