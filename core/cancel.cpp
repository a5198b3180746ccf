/*
 * Implements tokens as a shared state with a cancel flag, a published deadline and a condition
 * variable, and scopes as a per-thread chain linked through m_pOuter with t_pInnermost at its
 * head. Each scope saves the thread's deadline on entry and restores it on exit, so the scopes on
 * a thread must end in the reverse order of their creation.
 */
#include "core/cancel.h"

#include "core/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorvex {

struct CancelToken::State
{
    std::atomic<bool> bCancelled{false};
    std::atomic<long long> llDeadline{CancelToken::c_llNoDeadline};
    std::mutex mutex;
    std::condition_variable wake;
};

namespace {
thread_local const CancelScope *t_pInnermost = nullptr;
// Steady-clock time (ms) at which the thread's operation is over; c_llNoDeadline without one.
thread_local long long t_llDeadline = CancelScope::c_llNoDeadline;
} // namespace

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    {
        // Set under the lock, so a waiter between its check and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->bCancelled.store(true);
    }
    m_state->wake.notify_all();
}

bool CancelToken::isCancelled() const
{
    return m_state->bCancelled.load();
}

bool CancelToken::waitFor(int ms) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // The predicate guards against spurious wake-ups; with ms <= 0 there is no wait and only the
    // flag is read.
    if (ms > 0)
        m_state->wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_state->bCancelled.load(); });
    return m_state->bCancelled.load();
}

long long CancelToken::deadlineMs() const
{
    return m_state->llDeadline.load();
}

CancelScope::CancelScope(const CancelToken &token, int budgetMs)
    : m_token(token), m_pOuter(t_pInnermost), m_llPreviousDeadline(t_llDeadline), m_bBudget(budgetMs > 0)
{
    t_pInnermost = this;
    if (m_bBudget) {
        // An inner budget can only shorten the deadline: with an outer deadline at now + 5000, a
        // budget of 2000 gives now + 2000 and one of 10000 keeps now + 5000.
        t_llDeadline = std::min(t_llDeadline, nowMs() + budgetMs);
        publishDeadline(t_llDeadline);
    }
}

CancelScope::~CancelScope()
{
    // Only a scope with a budget published a deadline, so only it puts the earlier one back on the
    // tokens.
    if (m_bBudget)
        publishDeadline(m_llPreviousDeadline);
    t_pInnermost = m_pOuter;
    t_llDeadline = m_llPreviousDeadline;
}

void CancelScope::publishDeadline(long long deadline) const
{
    for (const CancelScope *s = this; s; s = s->m_pOuter)
        s->m_token.m_state->llDeadline.store(deadline);
}

const CancelToken *CancelScope::current()
{
    return t_pInnermost ? &t_pInnermost->m_token : nullptr;
}

bool CancelScope::cancelled()
{
    for (const CancelScope *s = t_pInnermost; s; s = s->m_pOuter)
        if (s->m_token.isCancelled())
            return true;
    return false;
}

long long CancelScope::remainingMs()
{
    if (t_llDeadline == c_llNoDeadline)
        return c_llNoDeadline;
    // Clamped at 0, which expired() tests for: a deadline of 1000 read at 1200 gives 0.
    return std::max(0LL, t_llDeadline - nowMs());
}

} // namespace zorvex
