#pragma once

#include <QString>

namespace zorvex {

constexpr unsigned short c_usPrinterUdpPort = 9300; // network printers listen here
constexpr int c_iUdpAnswerTimeoutMs = 2000;         // how long an answer is awaited

// True when text is exactly a dotted IPv4 address of four numbers 0-255 (leading zeros allowed).
bool isIPv4Valid(const QString &text);

// Sends one datagram to ip:9300 and waits up to 2 s for one answer of at most size bytes from that same
// address and port; datagrams from anyone else are not the printer's answer and are dropped.
// Returns 0 with *recvLen = bytes received, or -1 when no answer came; -1 for an invalid address,
// -2 no socket, -3 incomplete send, -4 receive time-out not settable.
int udpSendRecv(const QString &ip, const unsigned char *data, int len, unsigned char *buf, int size, int *recvLen);

} // namespace zorvex
