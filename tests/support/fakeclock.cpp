#include "tests/support/fakeclock.h"

#include <atomic>

namespace testsupport {
namespace {
std::atomic<long long> s_llSleptMs{0};
std::atomic<int> s_iSleepCount{0};

void fakeSleep(int ms)
{
    s_llSleptMs += ms;
    ++s_iSleepCount;
}
} // namespace

FakeClock::FakeClock() : m_previous(zorvex::setSleepFunction(&fakeSleep))
{
    s_llSleptMs = 0;
    s_iSleepCount = 0;
}

FakeClock::~FakeClock()
{
    zorvex::setSleepFunction(m_previous);
}

long long FakeClock::sleptMs()
{
    return s_llSleptMs;
}

int FakeClock::sleepCount()
{
    return s_iSleepCount;
}

} // namespace testsupport
