#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Measures how long the GUI thread stops answering: while it lives, a timer ticks every 20 ms on the thread
// that made it, and the largest gap between two ticks is kept.
namespace testsupport {

class StallMeter : public QObject
{
    Q_OBJECT

public:
    StallMeter();

    // Largest gap between two ticks so far, in milliseconds, including the time since the last tick.
    qint64 largestGapMs() const;
    int ticks() const { return m_ticks; }

private slots:
    void tick();

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_largest = 0;
    int m_ticks = 0;
};

} // namespace testsupport
