#include "core/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zorvex {
namespace {

void realSleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<SleepFunction> s_fnSleep{&realSleep};

} // namespace

void sleepMs(int ms)
{
    s_fnSleep.load()(ms);
}

SleepFunction setSleepFunction(SleepFunction fn)
{
    return s_fnSleep.exchange(fn ? fn : &realSleep);
}

} // namespace zorvex
