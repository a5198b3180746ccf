// The simulated network printer on 127.0.0.1:9300, reached with a plain UDP client.
#include "sim/cmd_cleanalign.h"
#include "sim/cmd_netsec.h"
#include "sim/udp_printer.h"
#include "tests/support/hexbytes.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using sim::Bytes;

namespace {

// A client socket talking to 127.0.0.1:9300.
class Client
{
public:
    Client()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(9300);
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Client() { close(m_fd); }
    void send(const Bytes &b)
    {
        sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&m_to), sizeof(m_to));
    }
    // The next datagram; the wait is generous because a sound printer answers at once.
    Bytes receive()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1)
            return {};
        Bytes b(2048);
        const ssize_t got = recv(m_fd, b.data(), b.size(), 0);
        b.resize(got > 0 ? size_t(got) : 0);
        return b;
    }

private:
    int m_fd;
    sockaddr_in m_to{};
};

// DOV read of the protection state (serial 0).
Bytes netSecRead()
{
    Bytes r(29, 0);
    r[0] = 'K', r[1] = 'W', r[2] = 'F', r[3] = 'R';
    r[18] = 0x50, r[19] = 0xA1, r[20] = 0x01, r[21] = 5, r[23] = 11, r[24] = 1, r[25] = 0x56, r[27] = 0x01;
    sim::putBe16(r.data() + 16, uint16_t(r.size() - 18));
    sim::dovSealBlock(r.data(), r.size());
    return r;
}

} // namespace

class TestUdpPrinter : public QObject
{
    Q_OBJECT

private slots:
    void answersAndRecords()
    {
        sim::UdpPrinter net;
        QVERIFY(net.start());
        QVERIFY(net.running());
        Client c;
        const Bytes clean = testsupport::hexBytes("A5 00 07 50 E0 2E 02 01 01 01");
        c.send(clean);
        QCOMPARE(c.receive(), testsupport::hexBytes("A5 00 05 50 E0 2E 02 00"));
        QCOMPARE(net.received(), std::vector<Bytes>{clean});
        QCOMPARE(net.answersSent(), 1);
        QCOMPARE(net.printer().state<sim::MaintState>().jobs.size(), size_t(1));
        // The model is the one of the USB printers: it records the request as well.
        QCOMPARE(net.printer().lastRequest(), clean);
    }

    // A silent printer records and carries out the request but answers nothing: the first datagram the client
    // gets after switching back is the answer to the later request.
    void silent()
    {
        sim::UdpPrinter net;
        QVERIFY(net.start());
        Client c;
        net.setSilent(true);
        const Bytes page = testsupport::hexBytes("A5 00 07 50 E0 2E 02 01 01 43");
        c.send(page);
        c.send(netSecRead()); // would be answered first if the switch were ignored
        QTRY_COMPARE(net.received().size(), size_t(2));
        net.setSilent(false);
        c.send(netSecRead());
        const Bytes answer = c.receive();
        QVERIFY(answer.size() == 30 && answer[0] == 'K');
        QCOMPARE(net.answersSent(), 1);
        QCOMPARE(net.received().front(), page);
        QCOMPARE(net.printer().state<sim::MaintState>().jobs.front(), sim::MaintState::Job::AlignmentPage);
    }

    void portTakenAndRestart()
    {
        sim::UdpPrinter first;
        QVERIFY(first.start());
        sim::UdpPrinter second;
        QVERIFY(!second.start()); // one printer per port
        QVERIFY(!first.start());  // already running
        first.stop();
        first.stop(); // harmless
        QVERIFY(second.start());
        Client c;
        c.send(netSecRead());
        QCOMPARE(c.receive().size(), size_t(30));
        QCOMPARE(second.received().size(), size_t(1));
        QCOMPARE(first.received().size(), size_t(0));
    }

    void unknownRequestGetsNoAnswer()
    {
        sim::UdpPrinter net;
        QVERIFY(net.start());
        Client c;
        c.send(testsupport::hexBytes("00 01 02"));
        c.send(netSecRead());
        const Bytes answer = c.receive();
        QCOMPARE(answer.size(), size_t(30)); // the first datagram back answers the second request
        QCOMPARE(net.received().size(), size_t(2));
    }
};

QTEST_MAIN(TestUdpPrinter)
#include "tst_udp_printer.moc"
