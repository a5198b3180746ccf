/*
 * Swaps the system's sleep and clock functions for fakes while a FakeClock lives. The fakes and
 * the static readers share file-level atomics, which each constructor resets.
 */
#include "tests/support/fakeclock.h"

#include <atomic>

namespace testsupport {
namespace {
std::atomic<long long> s_llSleptMs{0};
std::atomic<int> s_iSleepCount{0};
std::atomic<long long> s_llRealStart{0};
std::atomic<int> s_iSpeed{0};

void fakeSleep(int ms)
{
    // Zero or negative requests add no time but still count as a sleep.
    if (ms > 0)
        s_llSleptMs += ms;
    ++s_iSleepCount;
}

long long fakeNow()
{
    // Real time since install, scaled by speed, plus all sleeps: start 1000, real 1500, speed 2
    // and slept 300 give 1000 + 1000 + 300 = 2300.
    return s_llRealStart + (zorvex::steadyNowMs() - s_llRealStart) * s_iSpeed + s_llSleptMs;
}
} // namespace

FakeClock::FakeClock(int speed)
{
    s_llSleptMs = 0;
    s_iSleepCount = 0;
    s_iSpeed = speed > 0 ? speed : 0;
    s_llRealStart = zorvex::steadyNowMs();
    m_previous = zorvex::setSleepFunction(&fakeSleep);
    m_previousNow = zorvex::setNowFunction(&fakeNow);
}

FakeClock::~FakeClock()
{
    zorvex::setSleepFunction(m_previous);
    zorvex::setNowFunction(m_previousNow);
}

long long FakeClock::sleptMs()
{
    return s_llSleptMs;
}

int FakeClock::sleepCount()
{
    return s_iSleepCount;
}

long long FakeClock::elapsedMs()
{
    return fakeNow() - s_llRealStart;
}

} // namespace testsupport
