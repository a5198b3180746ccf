#include "core/cancel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorvex {

struct CancelToken::State
{
    std::atomic<bool> bCancelled{false};
    std::mutex mutex;
    std::condition_variable wake;
};

namespace {
thread_local const CancelToken *t_pCurrent = nullptr;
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
    if (ms > 0)
        m_state->wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_state->bCancelled.load(); });
    return m_state->bCancelled.load();
}

CancelScope::CancelScope(const CancelToken &token) : m_token(token), m_pPrevious(t_pCurrent)
{
    t_pCurrent = &m_token;
}

CancelScope::~CancelScope()
{
    t_pCurrent = m_pPrevious;
}

const CancelToken *CancelScope::current()
{
    return t_pCurrent;
}

bool CancelScope::cancelled()
{
    return t_pCurrent && t_pCurrent->isCancelled();
}

} // namespace zorvex
