/*
 * Runs the printer model behind a bound IPv4 UDP socket, served by a worker thread. start() binds
 * the socket, opens a wake pipe and launches serve(). serve() waits on both descriptors, records
 * each datagram under m_mutex, passes it to the model as one OUT transfer and sends each finished
 * IN transfer back to the sender. stop() writes one byte to the pipe so the wait ends, joins the
 * thread and only then closes the descriptors. The recorded datagrams, the answer count and the
 * silent switch are shared with callers through m_mutex.
 */
#include "sim/udp_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {
constexpr size_t c_maxDatagram = 65507; // largest UDP payload over IPv4
} // namespace

UdpPrinter::UdpPrinter(uint16_t vid, uint16_t pid, const std::string &serial) : m_printer(vid, pid, serial) {}

UdpPrinter::~UdpPrinter()
{
    stop();
}

bool UdpPrinter::start(uint16_t port, const std::string &address)
{
    // A second start() while serving is refused, so the live socket and thread are not
    // overwritten.
    if (m_running)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted IPv4 address; nothing is open yet, so returning
    // here leaves nothing behind.
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return false;

    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // If bind fails (for example the port is taken) or the pipe cannot be made, the socket is
    // closed and m_fd goes back to -1, so a later start() can try again.
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        close(m_fd);
        m_fd = -1;
        return false;
    }
    // Set before the thread exists, so a stop() from now on joins it.
    m_running = true;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void UdpPrinter::stop()
{
    if (!m_running)
        return;
    const char wake = 1;
    (void)!write(m_wakeFd[1], &wake, 1);
    m_thread.join();
    close(m_wakeFd[0]);
    close(m_wakeFd[1]);
    close(m_fd);
    m_wakeFd[0] = m_wakeFd[1] = m_fd = -1;
    m_running = false;
}

void UdpPrinter::serve()
{
    // One buffer is reused for every datagram and is sized so the largest IPv4 UDP payload fits.
    Bytes buf(c_maxDatagram);
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        // A timeout of -1 waits without limit; only a datagram, the wake byte or a signal ends the
        // wait.
        if (poll(fds, 2, -1) < 0)
            continue; // interrupted by a signal
        // The pipe is checked before the socket, so stop() ends the loop even while a datagram is
        // pending.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;

        sockaddr_in from{};
        socklen_t fromLen = sizeof(from);
        const ssize_t got = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (got < 0)
            continue;
        // Whether to answer is decided when the datagram is recorded, so a test that saw it recorded knows.
        bool silent;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.emplace_back(buf.begin(), buf.begin() + got);
            silent = m_silent;
        }

        // The model takes the request as one OUT transfer and hands out its answer transfer by transfer.
        const OutResult out = m_printer.hostOut(buf.data(), size_t(got));
        // A request the model rejects gets no answer, although it has already been recorded.
        if (out.status != 0)
            continue;
        for (;;) {
            // Pulls IN transfers until one is not Done or reports an error; each Done transfer
            // becomes one datagram.
            const InResult in = m_printer.hostIn(c_maxDatagram);
            if (in.status != 0 || in.state != InResult::State::Done)
                break;
            // When silent, the answer is still pulled out of the model, so the model ends in the
            // same state as when answering.
            if (silent)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Counted before sendto, so a send that then fails is still counted.
                ++m_answersSent;
            }
            sendto(m_fd, in.data.data(), in.data.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLen);
        }
    }
}

std::vector<Bytes> UdpPrinter::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

Bytes UdpPrinter::lastReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty Bytes when nothing has been received yet.
    return m_received.empty() ? Bytes() : m_received.back();
}

int UdpPrinter::answersSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answersSent;
}

void UdpPrinter::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also resets the answer count, so both start over together.
    m_received.clear();
    m_answersSent = 0;
}

} // namespace sim
