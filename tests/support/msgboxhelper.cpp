/*
 * Answers modal message boxes by polling every 5 ms for the active modal QMessageBox. It records
 * what the box shows in m_seen and clicks the button whose text matches the next queued answer, or
 * the default when none is queued.
 */
#include "tests/support/msgboxhelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

namespace testsupport {

MessageBoxAnswerer::MessageBoxAnswerer(const QString &defaultButton) : m_defaultButton(defaultButton)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
    m_timer.start(5);
}

void MessageBoxAnswerer::queueAnswer(const QString &buttonText)
{
    m_answers.enqueue(buttonText);
}

QStringList MessageBoxAnswerer::texts() const
{
    QStringList list;
    for (const SeenMessageBox &box : m_seen)
        list << box.text;
    return list;
}

QString MessageBoxAnswerer::onlyText() const
{
    return m_seen.size() == 1 ? m_seen.first().text : QString();
}

void MessageBoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // The dynamic property marks a box as already handled, so a box that stays visible across
    // several polls is recorded and answered once.
    if (!box || !box->isVisible() || box->property("zorvexAnswered").toBool())
        return;
    box->setProperty("zorvexAnswered", true);

    SeenMessageBox seen{box->icon(), box->windowTitle(), box->text(), {}};
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons)
        seen.buttons << button->text();
    m_seen.append(seen);

    // Queued answers are used first, in order; with one queued, the first box gets it and every
    // later box gets the default.
    const QString wanted = m_answers.isEmpty() ? m_defaultButton : m_answers.dequeue();
    for (QAbstractButton *button : buttons) {
        if (button->text() == wanted) {
            button->click();
            return;
        }
    }
    // No such button: close the box the way Escape does, so the test never hangs.
    box->reject();
}

} // namespace testsupport
