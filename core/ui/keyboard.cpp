/*
 * Gives pages their keyboard behaviour: Tab order set pair by pair, labels linked to their
 * controls, and an event filter on the page that turns Enter into a button click. The filter is
 * the page's child, so it is deleted with the page; the main action is held by QPointer, so a
 * deleted button is skipped.
 */
#include "core/ui/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace zorvex {

namespace {

class EnterPresses : public QObject
{
public:
    EnterPresses(QWidget *page, QAbstractButton *mainAction) : QObject(page), m_page(page), m_mainAction(mainAction) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key events reach the page when the focused control leaves them: a button, a line edit and a selector
        // all leave Enter to their parent.
        if (watched != m_page || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, so that one modifier is masked out;
        // Shift+Enter or Ctrl+Enter pass on untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !m_page->isAncestorOf(focus))
            return false;
        // A focused button wins over the main action.
        if (auto *button = qobject_cast<QAbstractButton *>(focus)) {
            button->click();
            return true;
        }
        if (m_mainAction && m_mainAction->isVisible() && m_mainAction->isEnabled()) {
            m_mainAction->click();
            return true;
        }
        // Returning false lets the key travel on to the page's parent.
        return false;
    }

private:
    QWidget *m_page;
    QPointer<QAbstractButton> m_mainAction;
};

} // namespace

void setTabChain(const QList<QWidget *> &controls)
{
    // Each call orders one neighbouring pair; a list of fewer than two controls changes nothing.
    for (int i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

void pressOnEnter(QWidget *page, QAbstractButton *mainAction)
{
    page->installEventFilter(new EnterPresses(page, mainAction));
}

void nameByLabel(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
}

} // namespace zorvex
