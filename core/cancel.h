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

    // When the operation running under this token reaches its total deadline, on the system's clock
    // (zorvex::nowMs), or c_llNoDeadline: set by the operation's CancelScope with a budget (also an inner
    // one), so that whoever waits for the operation can show how long it may still take.
    long long deadlineMs() const;

    static constexpr long long c_llNoDeadline = 1LL << 62;

private:
    friend class CancelScope;
    struct State;
    std::shared_ptr<State> m_state;
};

// While it lives, the thread's own waits (the clock's real sleep, each USB transfer slice, each UDP receive)
// watch token and end early once it is cancelled. With a budget (ms > 0) they also end once that much real time
// has passed, as a silent printer must not hold an operation beyond its total deadline. Scopes nest: a cancel of
// any enclosing scope's token counts (a part of a cancelled operation is cancelled too), and the earliest deadline.
class CancelScope
{
public:
    explicit CancelScope(const CancelToken &token, int budgetMs = 0);
    ~CancelScope();
    CancelScope(const CancelScope &) = delete;
    CancelScope &operator=(const CancelScope &) = delete;

    // The token of the innermost scope on this thread, nullptr outside any scope.
    static const CancelToken *current();
    // Whether a token of this thread's scopes has been cancelled.
    static bool cancelled();
    // Milliseconds left before this thread's deadline: 0 once it has passed, c_llNoDeadline without one.
    static long long remainingMs();
    static bool expired() { return remainingMs() == 0; }
    // Whether the thread's waits are to end now: cancelled or past the deadline.
    static bool stopped() { return cancelled() || expired(); }

    static constexpr long long c_llNoDeadline = CancelToken::c_llNoDeadline;

private:
    // Tells the tokens of this scope and the enclosing ones the thread's deadline.
    void publishDeadline(long long deadline) const;

    CancelToken m_token;
    const CancelScope *m_pOuter;
    long long m_llPreviousDeadline;
    bool m_bBudget;
};

} // namespace zorvex
