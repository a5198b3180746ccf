#include "core/stopsignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zorvex {
namespace {

int s_pipe[2] = {-1, -1};
struct sigaction s_oldInt;
struct sigaction s_oldTerm;

void onStopSignal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe means a signal is already waiting to be seen: nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(const CancelToken &token, std::function<void(int)> onSignal)
    : m_token(token), m_onSignal(std::move(onSignal))
{
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    // The reading end blocks: the watching thread sleeps in read() until a byte comes.
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) & ~O_NONBLOCK);
    m_thread = std::thread(&StopSignals::watch, this);

    struct sigaction sa
    {
    };
    sa.sa_handler = &onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, &s_oldInt);
    ::sigaction(SIGTERM, &sa, &s_oldTerm);
}

StopSignals::~StopSignals()
{
    if (!m_thread.joinable())
        return;
    ::sigaction(SIGINT, &s_oldInt, nullptr);
    ::sigaction(SIGTERM, &s_oldTerm, nullptr);
    const unsigned char stop = 0; // no signal has number 0: it ends the watching thread
    while (::write(s_pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void StopSignals::watch()
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(s_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == 0)
            return;
        int expected = 0;
        // Only the first signal counts; a second one while the flow stops changes nothing.
        if (!m_iReceived.compare_exchange_strong(expected, int(byte)))
            continue;
        m_token.cancel();
        if (m_onSignal)
            m_onSignal(int(byte));
    }
}

} // namespace zorvex
