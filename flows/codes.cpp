#include "flows/codes.h"

#include "core/messages.h"
#include "core/safefile.h"
#include "device/UtilLibusb.h"

namespace flow {

Code transportCode(int code)
{
    switch (code) {
    case USB_ERR_DEVICE:
    case USB_ERR_OPEN:
        return msg::t_bUsbAccessDenied ? Code::Permission : Code::NotConnected;
    case USB_ERR_CLAIM:
        return msg::t_bUsbAccessDenied ? Code::Permission : Code::Failed;
    case USB_ERR_RECV:
        return Code::NoAnswer;
    default:
        return Code::Failed;
    }
}

Code fileCode(const zorvex::FileError &error, bool writing)
{
    if (error.kind == zorvex::FileError::Permission)
        return Code::Permission;
    return writing ? Code::WriteFailed : Code::Failed;
}

} // namespace flow
