#include "core/clock.h"

#include "core/cancel.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zorvex {
namespace {

// A thread running under a cancel token wakes as soon as it is cancelled, so that a long pause or poll
// interval never holds up a cancel.
void realSleep(int ms)
{
    if (ms <= 0)
        return;
    if (const CancelToken *token = CancelScope::current())
        token->waitFor(ms);
    else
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
