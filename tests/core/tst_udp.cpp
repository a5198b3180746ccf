#include "core/ui/baseform.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// ForeignThenEcho and ForeignOnly send from a second socket, so the client sees a datagram from a
// port other than 9300.
enum class Reply { Echo, Silent, ForeignThenEcho, ForeignOnly };

// A printer on 127.0.0.1:9300 that answers one request as told.
class FakeUdpPrinter
{
public:
    explicit FakeUdpPrinter(Reply reply) : m_reply(reply)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        // Lets the next row bind port 9300 again right after this socket is closed.
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(9300);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed bind is recorded, not fatal here; exchange checks bound() before sending.
        m_bound = bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        // The socket is bound before the thread starts, so a request sent right after construction
        // is queued even if serveOne has not reached recvfrom yet.
        m_thread = std::thread([this] { serveOne(); });
    }
    ~FakeUdpPrinter()
    {
        // Shutdown comes before join so a receive still pending can end early; at the latest
        // serveOne returns when its 5-second timeout runs out.
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    bool bound() const { return m_bound; }

private:
    void serveOne()
    {
        unsigned char buf[512];
        sockaddr_in client{};
        socklen_t len = sizeof(client);
        timeval tv{5, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        const ssize_t got = recvfrom(m_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&client), &len);
        // Timeout or error: nothing is sent and the thread ends.
        if (got <= 0)
            return;
        if (m_reply == Reply::ForeignThenEcho || m_reply == Reply::ForeignOnly) {
            const int other = socket(AF_INET, SOCK_DGRAM, 0);
            const char junk[] = "not the printer";
            sendto(other, junk, sizeof(junk), 0, reinterpret_cast<sockaddr *>(&client), len);
            close(other);
        }
        if (m_reply == Reply::Echo || m_reply == Reply::ForeignThenEcho)
            sendto(m_fd, buf, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr *>(&client), len);
    }

    Reply m_reply;
    int m_fd = -1;
    bool m_bound = false;
    std::thread m_thread;
};

} // namespace

// One-shot UDP exchange with a network printer.
class TestUdp : public QObject
{
    Q_OBJECT

private slots:
    void exchange_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("answered");
        QTest::newRow("answer") << int(Reply::Echo) << "127.0.0.1" << true;
        QTest::newRow("leading zeros are decimal") << int(Reply::Echo) << "127.000.000.001" << true;
        QTest::newRow("foreign datagram skipped") << int(Reply::ForeignThenEcho) << "127.0.0.1" << true;
        QTest::newRow("only a foreign datagram") << int(Reply::ForeignOnly) << "127.0.0.1" << false;
        QTest::newRow("no answer") << int(Reply::Silent) << "127.0.0.1" << false;
    }
    void exchange()
    {
        QFETCH(int, reply);
        QFETCH(QString, ip);
        QFETCH(bool, answered);
        FakeUdpPrinter printer(static_cast<Reply>(reply));
        QVERIFY(printer.bound());

        unsigned char request[] = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x2E, 0x01};
        unsigned char answer[64] = {};
        // Any value but 1234 proves the call wrote the length.
        int recvLen = 1234;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(BaseForm::UDPSendRecvData(ip, request, sizeof(request), answer, sizeof(answer), &recvLen), 0);
        if (answered) {
            QCOMPARE(recvLen, int(sizeof(request)));
            QCOMPARE(QByteArray(reinterpret_cast<char *>(answer), recvLen),
                     QByteArray(reinterpret_cast<char *>(request), sizeof(request)));
        } else {
            QCOMPARE(recvLen, -1);
            // The bounds allow the call's own wait of roughly two seconds plus scheduling slack,
            // well under the printer's 5-second timeout.
            QVERIFY2(timer.elapsed() >= 1900 && timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        }
    }

    void invalidAddress()
    {
        unsigned char request[1] = {0};
        unsigned char answer[8];
        int recvLen = 77;
        // An octet of 256 is out of range, so the call fails before anything is sent.
        QCOMPARE(BaseForm::UDPSendRecvData("256.0.0.1", request, 1, answer, sizeof(answer), &recvLen), -1);
        QCOMPARE(recvLen, 77);
    }
};

QTEST_APPLESS_MAIN(TestUdp)
#include "tst_udp.moc"
