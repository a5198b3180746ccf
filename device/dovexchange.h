#pragma once

#include "device/dov.h"

#include <QString>

#include <cstddef>

// One DOV request to a USB printer with its answer buffer: the frame is built (command, optional data, length,
// checksum), sent with the USB exchange, and its answer checked, the same way for every flow that speaks DOV.
struct DovExchange
{
    DOV::CCmd cmd;
    DOV::CParse parse;
    int ret = 0;      // enLibUSBError of the last run
    int received = 0; // answer bytes of the last run

    DovExchange(const unsigned char *command, size_t capacity, size_t answerSize,
                const unsigned char *payload = nullptr, size_t payloadLen = 0);

    // Sends the request and reads one answer; the enLibUSBError result, also kept in ret.
    int run(int vid, int pid, const QString &port);
    // As run, for an answer sent as several blocks (block k lands at 256 * k).
    int runMultiBlock(int vid, int pid, const QString &port);

    // The answer arrived and passed its checks (DOV::CParse::CheckResult).
    bool checked();
    // The data part of an answer that arrived and passed its checks.
    bool data(unsigned char *&out, size_t &len);
};
