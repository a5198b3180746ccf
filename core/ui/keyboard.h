#pragma once

#include <QList>

#include <initializer_list>

class QAbstractButton;
class QLabel;
class QWidget;

namespace zorvex {

// Makes Tab visit controls in the order given: the page's reading order, top to bottom and left to right.
// Controls that a page shows only in one of its states take their place in the same chain; Tab passes over
// whatever is hidden or disabled.
void setTabChain(const QList<QWidget *> &controls);
inline void setTabChain(std::initializer_list<QWidget *> controls)
{
    setTabChain(QList<QWidget *>(controls));
}

// Enter on page: a focused button of the page is pressed, as Space presses it; anywhere else on the page Enter
// presses mainAction while it is shown and enabled (none: Enter does nothing there).
void pressOnEnter(QWidget *page, QAbstractButton *mainAction = nullptr);

// label names control: it is the label's buddy, so a mnemonic in the label's text moves the focus to it, and a
// screen reader announces the control by the label's text.
void nameByLabel(QLabel *label, QWidget *control);

} // namespace zorvex
