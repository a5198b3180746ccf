#include "core/clock.h"

#include "core/cancel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zorvex {
namespace {

constexpr int c_iOuterCancelSliceMs = 50;

// A thread running under a cancel token wakes as soon as it is cancelled, or when its operation's deadline
// comes, so that a long pause or poll interval never holds up a cancel.
void realSleep(int ms)
{
    if (ms <= 0)
        return;
    if (const CancelToken *token = CancelScope::current()) {
        // The innermost token wakes the wait at once; an enclosing one is seen within a slice.
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(std::min<long long>(ms, CancelScope::remainingMs()));
        while (!CancelScope::cancelled()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || token->waitFor(int(std::min<long long>(left, c_iOuterCancelSliceMs))))
                break;
        }
    } else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<SleepFunction> s_fnSleep{&realSleep};
std::atomic<NowFunction> s_fnNow{&steadyNowMs};

} // namespace

long long steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long nowMs()
{
    return s_fnNow.load()();
}

NowFunction setNowFunction(NowFunction fn)
{
    return s_fnNow.exchange(fn ? fn : &steadyNowMs);
}

void sleepMs(int ms)
{
    s_fnSleep.load()(ms);
}

SleepFunction setSleepFunction(SleepFunction fn)
{
    return s_fnSleep.exchange(fn ? fn : &realSleep);
}

} // namespace zorvex
