#pragma once

#include <QMessageBox>
#include <QObject>
#include <QQueue>
#include <QStringList>
#include <QTimer>

// Answers the modal message boxes a test provokes: while it lives it watches for the active modal
// QMessageBox, records its icon, title, text and button texts, and presses a button.
namespace testsupport {

struct SeenMessageBox
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QStringList buttons;
};

class MessageBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    // Boxes with no queued answer get defaultButton pressed (by its text).
    explicit MessageBoxAnswerer(const QString &defaultButton = QStringLiteral("确  定"));

    // The next box gets this button pressed (by its text); answers are used in order.
    void queueAnswer(const QString &buttonText);

    const QList<SeenMessageBox> &seen() const { return m_seen; }
    QStringList texts() const;
    // Text of the only box seen so far; fails the comparison with "" when there was not exactly one.
    QString onlyText() const;
    void clear() { m_seen.clear(); }

private slots:
    void poll();

private:
    QTimer m_timer;
    QString m_defaultButton;
    QQueue<QString> m_answers;
    QList<SeenMessageBox> m_seen;
};

} // namespace testsupport
