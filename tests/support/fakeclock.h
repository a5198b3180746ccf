#pragma once

#include "core/clock.h"

// Makes every wait of the system return at once while it lives, and adds up what would have been slept. The
// system's clock (zorvex::nowMs, which every deadline reads) moves on by each sleep, and by the real time that
// passes meanwhile times speed. At speed 0 only the sleeps count, so whether a flow reaches its total deadline
// does not depend on how fast the machine runs (an exchange's wait for a printer still takes real time, bounded
// by its own time-out). At a high speed a printer that never answers makes each exchange time out within a few
// of its cancel-check slices, so a flow reaches its total deadline without real waiting.
namespace testsupport {

class FakeClock
{
public:
    explicit FakeClock(int speed = 0);
    ~FakeClock();
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    // Milliseconds the system asked to sleep, and how many times, since this clock was installed.
    static long long sleptMs();
    static int sleepCount();
    // Milliseconds of the system's clock since this clock was installed.
    static long long elapsedMs();

private:
    zorvex::SleepFunction m_previous;
    zorvex::NowFunction m_previousNow;
};

} // namespace testsupport
