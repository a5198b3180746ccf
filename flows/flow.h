#pragma once

#include "core/cancel.h"

#include <QString>

#include <functional>

// What every flow reports back. A flow runs on any thread, touches no widget, and returns an outcome: whether it
// succeeded, the text the user is shown (empty: nothing is shown) and, in the flow's own result type, the data.
namespace flow {

enum class Status
{
    Ok,          // done as asked
    Failed,      // the printer refused, the exchange failed, or a file could not be written
    Unsupported, // the printer's model or connection does not offer this feature
    NoPrinter,   // no printer was chosen, or no installed printer has the name given
    Invalid,     // a value given is not acceptable (nothing was sent)
    Cancelled    // stopped by the user or a deadline before it ended
};

// Handed to a long flow by its caller; the flow checks it between exchanges and its waits end early once it is
// cancelled. A default token is never cancelled.
using Cancel = zorvex::CancelToken;

struct Outcome
{
    Status status = Status::Failed;
    QString message;

    bool ok() const { return status == Status::Ok; }
};

inline Outcome succeeded(const QString &message = QString())
{
    return {Status::Ok, message};
}
inline Outcome failed(const QString &message)
{
    return {Status::Failed, message};
}
inline Outcome unsupported(const QString &message)
{
    return {Status::Unsupported, message};
}
inline Outcome cancelled(const QString &message = QStringLiteral("操作已取消。"))
{
    return {Status::Cancelled, message};
}

// Reports how far a long flow has come (e.g. "3/30" polls, or a byte count), as a short text shown beside the
// waiting message. Called on the flow's thread; may be empty.
using Progress = std::function<void(const QString &counter)>;

inline void report(const Progress &progress, const QString &counter)
{
    if (progress)
        progress(counter);
}

} // namespace flow
