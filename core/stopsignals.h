#pragma once

#include "core/cancel.h"

#include <atomic>
#include <functional>
#include <thread>

// SIGINT and SIGTERM as a cancel: while an object lives, either signal cancels token and then calls onSignal
// with the signal's number, both on a thread of the object's own (the handler itself only writes the number to
// a pipe, which is all a handler may safely do). The program then lets its flow stop, which removes the flow's
// temporary files, and ends with 128 + the signal's number. One object at a time per process; the previous
// handlers come back when it ends.
namespace zorvex {

class StopSignals
{
public:
    explicit StopSignals(const CancelToken &token, std::function<void(int signal)> onSignal = {});
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The first signal received (SIGINT or SIGTERM), 0 when none came.
    int received() const { return m_iReceived.load(); }
    // Whether the handlers are in place (a pipe could be made).
    bool isActive() const { return m_thread.joinable(); }

private:
    void watch();

    CancelToken m_token;
    std::function<void(int)> m_onSignal;
    std::atomic<int> m_iReceived{0};
    std::thread m_thread;
};

} // namespace zorvex
