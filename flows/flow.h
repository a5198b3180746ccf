#pragma once

#include "core/cancel.h"
#include "core/language.h"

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

// Why a flow ended as it did, as a stable English identifier that scripts and configuration engines can test
// (the message is the user's text and may change). Auto follows the status; a flow sets a code where it knows
// more than the status says (the printer refused rather than no answer came).
enum class Code
{
    Auto,
    Ok,
    Failed,        // the exchange failed in a way none of the codes below names
    Refused,       // the printer answered no
    NoAnswer,      // nothing came back in time
    NotConnected,  // the printer is not there (no such USB device, no route)
    Permission,    // the system refused access to the printer or a file
    Unsupported,   // the model or connection does not offer the feature
    NoSuchPrinter, // no printer was chosen, or none has the name given
    InvalidValue,  // a value given is not acceptable (nothing was sent)
    Usage,         // the command line or the input is malformed (nothing was done)
    WriteFailed,   // a file could not be written to its end
    Cancelled,     // the user stopped it
    Timeout        // the time allowed ran out
};

// The identifier of a code ("no_answer"); Auto has none (empty).
const char *codeName(Code code);

struct Outcome
{
    Status status = Status::Failed;
    QString message;
    Code code = Code::Auto;

    bool ok() const { return status == Status::Ok; }
    // The code, or the one the status implies when none was set.
    Code machineCode() const;
};

inline Outcome succeeded(const QString &message = QString())
{
    return {Status::Ok, message};
}
inline Outcome failed(const QString &message, Code code = Code::Auto)
{
    return {Status::Failed, message, code};
}
inline Outcome unsupported(const QString &message)
{
    return {Status::Unsupported, message};
}
inline Outcome cancelled(const QString &message = QCoreApplication::translate("zorvex", "操作已取消。"))
{
    return {Status::Cancelled, message};
}

inline Code Outcome::machineCode() const
{
    if (code != Code::Auto)
        return code;
    switch (status) {
    case Status::Ok:
        return Code::Ok;
    case Status::Failed:
        return Code::Failed;
    case Status::Unsupported:
        return Code::Unsupported;
    case Status::NoPrinter:
        return Code::NoSuchPrinter;
    case Status::Invalid:
        return Code::InvalidValue;
    case Status::Cancelled:
        return Code::Cancelled;
    }
    return Code::Failed;
}

inline const char *codeName(Code code)
{
    switch (code) {
    case Code::Auto:
        return "";
    case Code::Ok:
        return "ok";
    case Code::Failed:
        return "failed";
    case Code::Refused:
        return "refused";
    case Code::NoAnswer:
        return "no_answer";
    case Code::NotConnected:
        return "not_connected";
    case Code::Permission:
        return "permission";
    case Code::Unsupported:
        return "unsupported";
    case Code::NoSuchPrinter:
        return "no_such_printer";
    case Code::InvalidValue:
        return "invalid_value";
    case Code::Usage:
        return "usage";
    case Code::WriteFailed:
        return "write_failed";
    case Code::Cancelled:
        return "cancelled";
    case Code::Timeout:
        return "timeout";
    }
    return "";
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
