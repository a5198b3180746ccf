#include "core/waitingbox.h"

#include "core/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace {
constexpr int c_iTickMs = 100; // how often the box shows the flow's latest progress
}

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

WaitingBox::WaitingBox(const QString &text, QWidget *parent) : QDialog(parent), m_text(text)
{
    setObjectName(QStringLiteral("WaitingBox"));
    setWindowTitle(QString::fromUtf8(msg::c_szAppTitle));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    m_pLabelText = new QLabel(text, this);
    m_pLabelText->setObjectName(QStringLiteral("labelWaitingText"));
    m_pLabelText->setMinimumWidth(220);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(m_pLabelText, 1);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &WaitingBox::OnTick);
}

QString WaitingBox::text() const
{
    return m_pLabelText->text();
}

bool WaitingBox::waitFor(QWidget *owner, const QString &text, QFutureWatcherBase &watcher,
                         const std::shared_ptr<Counter> &counter)
{
    QPointer<QWidget> guard(owner);
    QPointer<WaitingBox> box(new WaitingBox(text, owner));
    box->m_counter = counter;
    connect(&watcher, &QFutureWatcherBase::finished, box.data(), &WaitingBox::OnFlowFinished);
    if (watcher.isFinished())
        box->m_bFinished = true;
    else {
        box->m_pTimer->start(c_iTickMs);
        box->exec();
    }
    const bool finished = watcher.isFinished();
    delete box.data();
    return finished && !guard.isNull();
}

void WaitingBox::reject()
{
    // Escape ends up here: the box stays until the flow has ended.
    if (m_bFinished)
        QDialog::reject();
}

void WaitingBox::closeEvent(QCloseEvent *event)
{
    if (m_bFinished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void WaitingBox::OnFlowFinished()
{
    m_bFinished = true;
    m_pTimer->stop();
    accept();
}

void WaitingBox::OnTick()
{
    const QString progress = m_counter ? m_counter->get() : QString();
    const QString shown = progress.isEmpty() ? m_text : m_text + QStringLiteral("  ") + progress;
    if (m_pLabelText->text() != shown)
        m_pLabelText->setText(shown);
}
