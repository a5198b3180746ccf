#include "core/netutil.h"

#include "core/cancel.h"
#include "core/clock.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zorvex {
namespace {

bool setReceiveTimeout(int fd, std::chrono::milliseconds timeout)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) == 0;
}

// How often a receive looks at the thread's cancel token.
constexpr std::chrono::milliseconds c_cancelCheck{50};

} // namespace

bool isIPv4Valid(const QString &text)
{
    // Anchored: the whole text is the address. Flows call this on workers, and the class is only reentrant, so each
    // thread has its own.
    thread_local const QRegularExpression rx(QRegularExpression::anchoredPattern(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)")));
    return rx.match(text).hasMatch();
}

int udpSendRecv(const QString &ip, const unsigned char *data, int len, unsigned char *buf, int size, int *recvLen)
{
    if (!isIPv4Valid(ip))
        return -1;

    sockaddr_in printer{};
    printer.sin_family = AF_INET;
    printer.sin_port = htons(c_usPrinterUdpPort);
    // inet_aton reads "010" as octal; the address check allows leading zeros meant as decimal.
    const QStringList parts = ip.split(QLatin1Char('.'));
    uint32_t host = 0;
    for (const QString &part : parts)
        host = (host << 8) | part.toUInt(nullptr, 10);
    printer.sin_addr.s_addr = htonl(host);

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -2;

    const ssize_t sent =
        sendto(fd, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr *>(&printer), sizeof(printer));
    if (sent < len) {
        close(fd);
        return -3;
    }

    // The answer is awaited in short receives, so that a cancel of the thread's operation (or its deadline)
    // ends the wait at once; a cancelled wait is a wait without an answer.
    // Measured on the system's clock, which a test may run faster or slower than the wall clock; the wall clock
    // bounds the wait as well.
    const long long wait = std::min<long long>(c_iUdpAnswerTimeoutMs, CancelScope::remainingMs());
    const long long deadline = nowMs() + wait;
    const long long realDeadline = steadyNowMs() + wait;
    if (!setReceiveTimeout(fd, std::min(c_cancelCheck, std::chrono::milliseconds(c_iUdpAnswerTimeoutMs)))) {
        close(fd);
        return -4;
    }

    *recvLen = -1;
    for (;;) {
        if (CancelScope::cancelled())
            break;
        sockaddr_in from{};
        socklen_t fromLen = sizeof(from);
        const ssize_t got = recvfrom(fd, buf, static_cast<size_t>(size > 0 ? size : 0), 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (got >= 0 && from.sin_addr.s_addr == printer.sin_addr.s_addr && from.sin_port == printer.sin_port) {
            *recvLen = static_cast<int>(got);
            break;
        }
        const auto left = std::chrono::milliseconds(std::min(deadline - nowMs(), realDeadline - steadyNowMs()));
        if (left.count() <= 0 || !setReceiveTimeout(fd, std::min(left, c_cancelCheck)))
            break;
    }
    close(fd);
    return 0;
}

} // namespace zorvex
