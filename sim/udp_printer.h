#pragma once

#include "sim/printer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A simulated network printer: a UDP socket on 127.0.0.1 (port 9300 unless told otherwise) served by its own
// thread. Each datagram received is one request to the printer model (the same command handlers as over USB);
// every IN transfer of the answer goes back to the sender as one datagram. It records each datagram received
// and can be switched silent, in which case it still carries out the commands but sends no answer.
//
//     sim::UdpPrinter net;                 // not yet listening
//     QVERIFY(net.start());                // binds 127.0.0.1:9300 and starts serving
//     net.setSilent(true);                 // optional
//     ... the product sends to "127.0.0.1" ...
//     QCOMPARE(net.received().size(), 1u);
//     net.stop();                          // also done by the destructor
namespace sim {

class UdpPrinter
{
public:
    static constexpr uint16_t c_defaultPort = 9300; // the port network printers listen on

    // The model answers as a printer with these USB identities would (they only matter to handlers that
    // look at them).
    explicit UdpPrinter(uint16_t vid = 0x2C7E, uint16_t pid = 0, const std::string &serial = "NET");
    ~UdpPrinter();
    UdpPrinter(const UdpPrinter &) = delete;
    UdpPrinter &operator=(const UdpPrinter &) = delete;

    // Binds address:port and starts the serving thread. False when the socket cannot be bound (the port is
    // taken) or the printer is already running.
    bool start(uint16_t port = c_defaultPort, const std::string &address = "127.0.0.1");
    // Stops the thread and closes the socket; safe to call when not running.
    void stop();
    bool running() const { return m_running; }

    // The printer model: per-feature state, faults (answer faults apply to the datagrams too).
    Printer &printer() { return m_printer; }

    // Silent: requests are received, recorded and carried out, but nothing is sent back. A datagram is
    // answered or not as the switch stood when it was recorded.
    void setSilent(bool silent)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_silent = silent;
    }

    // Every datagram received, in order, and how many answer datagrams were sent (counted just before each
    // is sent).
    std::vector<Bytes> received() const;
    Bytes lastReceived() const;
    int answersSent() const;
    void clearReceived();

private:
    void serve();

    Printer m_printer;
    std::atomic<bool> m_running{false};
    int m_fd = -1;
    int m_wakeFd[2] = {-1, -1}; // stop() writes here to end the thread's poll
    std::thread m_thread;

    mutable std::mutex m_mutex;
    bool m_silent = false;
    std::vector<Bytes> m_received;
    int m_answersSent = 0;
};

} // namespace sim
