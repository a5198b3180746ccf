#include "core/ui/waitingbox.h"

#include "core/clock.h"
#include "core/language.h"
#include "core/messages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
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

namespace {
constexpr int c_iTickMs = 100; // how often the box shows the flow's latest progress
const char *const c_szElapsed = QT_TRANSLATE_NOOP("zorvex", "已用时 %1 秒");
// With the flow's total deadline: how long the flow may wait for the printer in all, counted from the box's start.
const char *const c_szElapsedOfMost = QT_TRANSLATE_NOOP("zorvex", "已用时 %1 秒，最多等待 %2 秒");
const char *const c_szCancelling = QT_TRANSLATE_NOOP("zorvex", "正在取消…");

// The box as a screen reader sees it: a dialog whose value is the flow's latest progress, so that a change of it
// is announced (the desktop's accessibility bridge passes value changes on only for objects that have a value).
class WaitingBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit WaitingBoxAccessible(WaitingBox *box) : QAccessibleWidget(box, QAccessible::Dialog) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return static_cast<WaitingBox *>(widget())->progress(); }
    void setCurrentValue(const QVariant &) override {} // the user cannot change it
    QVariant maximumValue() const override { return QVariant(); }
    QVariant minimumValue() const override { return QVariant(); }
    QVariant minimumStepSize() const override { return QVariant(); }
};

QAccessibleInterface *waitingBoxAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("WaitingBox"))
        if (auto *box = qobject_cast<WaitingBox *>(object))
            return new WaitingBoxAccessible(box);
    return nullptr;
}

// The boxes open now, innermost last (GUI thread only).
QList<WaitingBox *> &openBoxes()
{
    static QList<WaitingBox *> boxes;
    return boxes;
}

// Keeps the user's input away from the window behind an open waiting box, in place of modality. The box is not
// modal because Qt drops the window system's close request (the title-bar button) for a window that a modal box
// blocks, and the main window must take that request to ask the user about the running flow. So input meant for
// the window is dropped here, and the box takes the keys back whenever the window is activated.
class OwnerInputBlock : public QObject
{
public:
    OwnerInputBlock(WaitingBox *box, QWidget *owner) : m_pBox(box), m_window(owner ? owner->window() : nullptr)
    {
        if (m_window && m_window != box)
            qApp->installEventFilter(this);
    }
    ~OwnerInputBlock() override { qApp->removeEventFilter(this); }
    OwnerInputBlock(const OwnerInputBlock &) = delete;
    OwnerInputBlock &operator=(const OwnerInputBlock &) = delete;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!m_window)
            return false;
        if (event->type() == QEvent::WindowActivate) {
            if (receiver == m_window.data()) {
                QPointer<WaitingBox> box(m_pBox);
                QTimer::singleShot(0, box, [box]() {
                    // Not once the box has closed: the window is activated then too. The box is the window's
                    // transient, so the window manager keeps it in front; the keys go back to it.
                    if (box && box->isVisible())
                        box->activateWindow();
                });
            }
            return false;
        }
        return isInput(event->type()) && inWindow(receiver);
    }

private:
    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    // Whether receiver is the window, its native window, or a widget or shortcut inside it.
    bool inWindow(QObject *receiver) const
    {
        for (QObject *object = receiver; object; object = object->parent()) {
            if (auto *widget = qobject_cast<QWidget *>(object))
                return widget->window() == m_window.data();
            if (auto *window = qobject_cast<QWindow *>(object))
                return window == m_window->windowHandle();
        }
        return false;
    }

    WaitingBox *m_pBox;
    QPointer<QWidget> m_window;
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
    static const bool s_bAccessibleInstalled = (QAccessible::installFactory(waitingBoxAccessible), true);
    Q_UNUSED(s_bAccessibleInstalled);
    setObjectName(QStringLiteral("WaitingBox"));
    setWindowTitle(zorvex::text(msg::c_szAppTitle));
    // It carries the same title as a message box; the role tells the two apart for tools driving the window.
    setWindowRole(QStringLiteral("waiting"));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    // Not modal: see OwnerInputBlock.
    setModal(false);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    m_pLabelText = new QLabel(text, this);
    m_pLabelText->setObjectName(QStringLiteral("labelWaitingText"));
    m_pLabelText->setMinimumWidth(220);
    m_pLabelElapsed = new QLabel(zorvex::text(c_szElapsed).arg(0), this);
    m_pLabelElapsed->setObjectName(QStringLiteral("labelElapsed"));
    m_pButtonCancel = new QPushButton(zorvex::text(msg::c_szButtonCancel), this);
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

QString WaitingBox::progress() const
{
    return m_strProgress;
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
    m_pLabelElapsed->setText(zorvex::text(c_szCancelling));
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
        const OwnerInputBlock block(box, owner);
        box->runUntilDone();
    }
    const bool finished = watcher.isFinished();
    // The box ended before the flow (the application quits, the page went away): nobody waits for the flow.
    if (!finished)
        cancel.cancel();
    const bool drop = box && box->m_bDropResult;
    delete box.data();
    return finished && !drop && !guard.isNull();
}

void WaitingBox::runUntilDone()
{
    // An event loop of the box's own, not exec(), which would make the box modal. It ends when the box is done,
    // or destroyed with its owner.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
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
    if (progress != m_strProgress) {
        m_strProgress = progress;
        QAccessibleValueChangeEvent changed(this, progress);
        QAccessible::updateAccessibility(&changed);
    }
    if (!m_bCancelling) {
        // On the system's clock, as the flow's deadline is.
        const long long seconds = (zorvex::nowMs() - m_llStartMs) / 1000;
        const long long deadline = m_cancel.deadlineMs();
        const QString elapsed =
            deadline == zorvex::CancelToken::c_llNoDeadline
                ? zorvex::text(c_szElapsed).arg(seconds)
                : zorvex::text(c_szElapsedOfMost).arg(seconds).arg((deadline - m_llStartMs + 500) / 1000);
        if (m_pLabelElapsed->text() != elapsed)
            m_pLabelElapsed->setText(elapsed);
    }
}
