#pragma once

#include "core/clock.h"

// Makes every wait of the system return at once while it lives, and adds up what would have been slept.
namespace testsupport {

class FakeClock
{
public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    // Milliseconds the system asked to sleep, and how many times, since this clock was installed.
    static long long sleptMs();
    static int sleepCount();

private:
    zorvex::SleepFunction m_previous;
};

} // namespace testsupport
