#pragma once

#include <memory>

// A way for the user (or a deadline) to stop a long printer operation. Copies share one state: cancel() on any
// thread is seen by every copy. Waits that belong to an operation end early once it is cancelled.
namespace zorvex {

class CancelToken
{
public:
    CancelToken();

    // Thread-safe; wakes the waits of the threads that run under this token (CancelScope).
    void cancel() const;
    bool isCancelled() const;

    // Waits up to ms of real time, less when cancelled meanwhile; true when cancelled.
    bool waitFor(int ms) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// While it lives, the thread's own waits (the clock's real sleep, each USB transfer slice, each UDP receive)
// watch token and end early once it is cancelled. Scopes nest; the innermost one counts.
class CancelScope
{
public:
    explicit CancelScope(const CancelToken &token);
    ~CancelScope();
    CancelScope(const CancelScope &) = delete;
    CancelScope &operator=(const CancelScope &) = delete;

    // The token of the innermost scope on this thread, nullptr outside any scope.
    static const CancelToken *current();
    // Whether this thread runs under a token that has been cancelled.
    static bool cancelled();

private:
    CancelToken m_token;
    const CancelToken *m_pPrevious;
};

} // namespace zorvex
