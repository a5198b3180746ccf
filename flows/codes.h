#pragma once

#include "flows/flow.h"

namespace zorvex {
struct FileError;
}

// The machine codes of failures below the flows: USB exchanges and the files of the shared directories.
namespace flow {

// The machine code of a failed USB exchange: code is its enLibUSBError value, read on the thread that ran the
// exchange (the exchange leaves there whether the system refused access to the device). No matching device is
// "not_connected", or "permission" when a device that might be it could not be opened for lack of rights; an
// answer that never came is "no_answer"; the rest is "failed".
Code transportCode(int code);

// A failed exchange's outcome: the text the user is shown and the code above.
inline Outcome transportFailed(const QString &message, int code)
{
    return failed(message, transportCode(code));
}

// The machine code of a failed read or write of a shared file: "permission" when the system refused access,
// "write_failed" for any other failed write, "failed" for any other failed read.
Code fileCode(const zorvex::FileError &error, bool writing);

} // namespace flow
