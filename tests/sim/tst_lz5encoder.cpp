#include "audit/lz5.h"
#include "sim/cmd_logs.h"
#include "sim/lz5_encoder.h"

#include <QtTest>

#include <QRandomGenerator>

#include <vector>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray compress(const QByteArray &raw)
{
    const std::vector<uint8_t> block =
        sim::lz5Compress(reinterpret_cast<const uint8_t *>(raw.constData()), size_t(raw.size()));
    return QByteArray(reinterpret_cast<const char *>(block.data()), int(block.size()));
}

// Decodes with an exactly sized output buffer (bound) so that the sanitizers see any overrun.
int decode(const QByteArray &block, int bound, QByteArray &out)
{
    std::vector<char> in(block.begin(), block.end());
    std::vector<char> buf(size_t(bound) + 1);
    const int n = LZ5_decompress_safe(in.data(), buf.data(), int(in.size()), bound);
    out = n >= 0 ? QByteArray(buf.data(), n) : QByteArray();
    return n;
}

} // namespace

// The simulated printer's block encoder, checked through the product's decoder.
class TestLz5Encoder : public QObject
{
    Q_OBJECT

private slots:
    // The raw fixtures round-trip, with the exact size as bound and with a generous one; the greedy encoder stays
    // within 1.6 times the reference compressor's fast block size.
    void fixturesRoundTrip_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("reference");
        QTest::newRow("print_small") << "print_small.log"
                                     << "print_small.log.lz5";
        QTest::newRow("fault_small") << "fault_small.log"
                                     << "fault_small.log.lz5";
        QTest::newRow("print_medium") << "print_medium.log"
                                      << "print_medium.log.fast.lz5";
        QTest::newRow("runs") << "runs.bin"
                              << "runs.bin.fast.lz5";
        QTest::newRow("ratio8_exact") << "ratio8_exact.log"
                                      << "ratio8_exact.log.fast.lz5";
    }
    void fixturesRoundTrip()
    {
        QFETCH(QString, raw);
        QFETCH(QString, reference);
        const QByteArray data = fixture(raw);
        QVERIFY(!data.isEmpty());
        const QByteArray block = compress(data);
        QByteArray out;
        QCOMPARE(decode(block, data.size(), out), data.size());
        QCOMPARE(out, data);
        QCOMPARE(decode(block, data.size() + 1000, out), data.size());
        QCOMPARE(out, data);
        QVERIFY(decode(block, data.size() - 1, out) < 0);
        const int refSize = fixture(reference).size();
        QVERIFY2(block.size() < refSize * 1.6,
                 qPrintable(QStringLiteral("%1 vs reference %2").arg(block.size()).arg(refSize)));
    }

    // Short and odd inputs: every length up to 64 of random, repeated and mixed bytes, and long runs.
    void edgeInputsRoundTrip()
    {
        QRandomGenerator rng(7);
        QList<QByteArray> inputs;
        for (int n = 0; n <= 64; ++n) {
            QByteArray random(n, 0), run(n, 'x'), mixed(n, 0);
            for (int i = 0; i < n; ++i) {
                random[i] = char(rng.bounded(256));
                mixed[i] = char(i % 5 == 0 ? rng.bounded(3) : 'a' + i % 3);
            }
            inputs << random << run << mixed;
        }
        inputs << QByteArray(100000, '=') << QByteArray(300, 'a') + QByteArray(70000, 'b') + QByteArray(9, 'c');
        // Far copies: a random block repeated after more than 64 KiB (24-bit offsets).
        QByteArray far(5000, 0);
        for (char &c : far)
            c = char(rng.bounded(256));
        QByteArray filler(70000, 0);
        for (char &c : filler)
            c = char(rng.bounded(256));
        inputs << far + filler + far;
        for (const QByteArray &in : qAsConst(inputs)) {
            const QByteArray block = compress(in);
            QByteArray out;
            QCOMPARE(decode(block, in.size(), out), in.size());
            QCOMPARE(out, in);
        }
        QVERIFY(compress(QByteArray(100000, '=')).size() < 1000);
        // Random bytes cost one length byte per 255 literals; the repeated block costs a few bytes.
        QVERIFY2(compress(far + filler + far).size() < far.size() + filler.size() + 500,
                 qPrintable(QString::number(compress(far + filler + far).size())));
    }

    // A generated print log the size the printer sends decodes through the 8x bound of the log page.
    void generatedLogWithinBound()
    {
        QByteArray text;
        for (int i = 1; i <= 2000; ++i)
            text += QByteArray::fromStdString(sim::printLogLine(i, 1650000000 + i * 13, 1650000000 + i * 13,
                                                                i % 2 ? "alice" : "王芳", "PC-" + std::to_string(i % 9),
                                                                "doc" + std::to_string(i) + ".pdf", i % 7, 1, i % 3)) +
                    "\n";
        const QByteArray block = compress(text);
        QByteArray out;
        QCOMPARE(decode(block, 8 * block.size(), out), text.size());
        QCOMPARE(out, text);
    }
};

QTEST_GUILESS_MAIN(TestLz5Encoder)
#include "tst_lz5encoder.moc"
