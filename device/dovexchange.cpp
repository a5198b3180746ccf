/*
 * The constructor builds the whole request frame once; run or runMultiBlock sends it and fills the
 * answer buffer; checked and data then judge the answer of the last run, using ret and received
 * kept by that run.
 */
#include "device/dovexchange.h"

#include "device/UtilLibusb.h"

DovExchange::DovExchange(const unsigned char *command, size_t capacity, size_t answerSize, const unsigned char *payload,
                         size_t payloadLen)
    : cmd(capacity), parse(cmd, answerSize)
{
    // The frame is built in order: command, optional data, then length and checksum.
    cmd.GenerateCmd(command[0], command[1], command[2], command[3]);
    // Data is added only when both the pointer and the length are non-zero; otherwise the frame
    // carries the command alone.
    if (payload && payloadLen)
        cmd.SetCmdData(payload, payloadLen);
    cmd.SetCmdLength();
    cmd.SetCmdCRC();
}

int DovExchange::run(int vid, int pid, const QString &port)
{
    ret = USBSendRecvData(vid, pid, port, cmd.m_pBuffer, int(cmd.m_nLength), parse.m_pRecvBuf, int(parse.m_nSize),
                          &received);
    return ret;
}

int DovExchange::runMultiBlock(int vid, int pid, const QString &port)
{
    ret = USBSendRecvData_LXWIFI(vid, pid, port, cmd.m_pBuffer, int(cmd.m_nLength), parse.m_pRecvBuf,
                                 int(parse.m_nSize), &received);
    return ret;
}

bool DovExchange::checked()
{
    // CheckResult is asked only after USB_OK, so the answer buffer of a failed transfer is never
    // parsed.
    return ret == USB_OK && parse.CheckResult(size_t(received));
}

bool DovExchange::data(unsigned char *&out, size_t &len)
{
    return checked() && parse.GetData(out, len);
}
