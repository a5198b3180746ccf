/*
 * A precise 20 ms timer restarts an elapsed clock on every tick and keeps the longest interval
 * seen; largestGapMs also counts the interval still running.
 */
#include "tests/support/stallmeter.h"

#include <algorithm>

namespace testsupport {

StallMeter::StallMeter()
{
    connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start(20);
    m_sinceTick.start();
}

qint64 StallMeter::largestGapMs() const
{
    return std::max(m_largest, m_sinceTick.elapsed());
}

void StallMeter::tick()
{
    m_largest = std::max(m_largest, m_sinceTick.restart());
    ++m_ticks;
}

} // namespace testsupport
