#pragma once

#include "core/cancel.h"
#include "core/language.h"
#include "flows/flow.h"

// What a flow says when it stops early. A flow runs under a zorvex::CancelScope with its caller's token and its
// own total deadline; whatever encloses it (the waiting box, the command-line tool's signal handling) may cancel
// it too.
namespace flow {

// Texts of a cancel after the request had gone out: the printer may have acted on it.
inline constexpr const char *c_szCancelledAfterWrite =
    QT_TRANSLATE_NOOP("zorvex", "操作已取消，设置可能已发送到打印机。");
inline constexpr const char *c_szCancelledAfterCommand =
    QT_TRANSLATE_NOOP("zorvex", "操作已取消，命令可能已发送到打印机。");
inline constexpr const char *c_szCancelledWhileJoining =
    QT_TRANSLATE_NOOP("zorvex", "操作已取消，打印机可能仍在连接无线网络，请稍后查看打印机的网络状态。");

// Whether the flow on this thread was cancelled (its own token or an enclosing one).
inline bool cancelRequested()
{
    return zorvex::CancelScope::cancelled();
}

// Whether the flow on this thread is to stop now: cancelled, or past its total deadline.
inline bool stopRequested()
{
    return zorvex::CancelScope::stopped();
}

// Whether the flow on this thread ran out of time (its deadline passed, nobody cancelled it).
inline bool pastDeadline()
{
    return !zorvex::CancelScope::cancelled() && zorvex::CancelScope::expired();
}

// A failure of a flow that ran out of time keeps its text and says why in its code (Code::Timeout).
inline void markTimeout(Outcome &outcome)
{
    if (outcome.status == Status::Failed && pastDeadline())
        outcome.code = Code::Timeout;
}

} // namespace flow
