#include "audit/lz5.h"

#include <QtTest>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <vector>

#include <sys/stat.h>

namespace {

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Decodes into a buffer of exactly `bound` bytes on the heap, so that the address sanitizer sees any write past
// the bound; the input is copied to an exactly sized buffer for the same reason.
int decode(const QByteArray &block, int bound, QByteArray *result = nullptr)
{
    std::vector<char> in(block.begin(), block.end());
    std::vector<char> out(static_cast<size_t>(bound));
    const int n = LZ5_decompress_safe(in.empty() ? nullptr : in.data(), out.empty() ? nullptr : out.data(),
                                      int(in.size()), bound);
    if (result)
        *result = n >= 0 ? QByteArray(out.data(), n) : QByteArray();
    return n;
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)

class TestLz5 : public QObject
{
    Q_OBJECT

private slots:
    // Every block made by the reference compressor decodes to its raw file at 8 x its size, or fails there
    // with the same result as the reference decoder.
    void fixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("sha256");
        const QList<QByteArray> lines = readFixture(QStringLiteral("manifest.tsv")).split('\n');
        QVERIFY(lines.size() > 10);
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cols = lines[i].split('\t');
            if (cols.size() < 5)
                continue;
            QTest::newRow(cols[0].constData())
                << QString::fromUtf8(cols[0]) << cols[2].toInt() << cols[3].toInt() << cols[4];
        }
    }
    void fixtures()
    {
        QFETCH(QString, name);
        QFETCH(int, bound);
        QFETCH(int, expected);
        QFETCH(QByteArray, sha256);
        const QByteArray block = readFixture(name);
        QVERIFY(!block.isEmpty());
        QCOMPARE(bound, 8 * block.size());
        QByteArray out;
        QCOMPARE(decode(block, bound, &out), expected);
        if (expected >= 0) {
            QCOMPARE(QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex(), sha256);
            // The raw file next to the block, byte for byte.
            QString raw = name;
            raw.remove(QRegularExpression("(\\.fast|\\.hc\\d+)?\\.lz5$"));
            QCOMPARE(out, readFixture(raw));
            // The exact size is enough; one byte less is not.
            QCOMPARE(decode(block, expected), expected);
            QVERIFY(decode(block, expected - 1) < 0);
        } else {
            // Fails only for the bound: one byte more of room decodes it.
            QByteArray big;
            QCOMPARE(decode(block, bound + 1, &big), bound + 1);
            QCOMPARE(big, readFixture(QStringLiteral("ratio8_plus1.log")));
        }
    }

    void handmadeBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("output");

        const QByteArray example = bytes({0x8F, 0x61, 0x01, 0x00, 0x28, 0x62, 0x63, 0x64, 0x65, 0x66});
        QTest::newRow("example block") << example << 64 << 16 << QByteArray("aaaaaaaaaaabcdef");
        QTest::newRow("example, exact bound") << example << 16 << 16 << QByteArray("aaaaaaaaaaabcdef");
        QTest::newRow("single 00, bound 8") << bytes({0x00}) << 8 << 0 << QByteArray();
        QTest::newRow("single 00, bound 0") << bytes({0x00}) << 0 << 0 << QByteArray();
        QTest::newRow("single 01, bound 0") << bytes({0x01}) << 0 << -1 << QByteArray();
        QTest::newRow("00 00, bound 0") << bytes({0x00, 0x00}) << 0 << -1 << QByteArray();
        QTest::newRow("empty block, bound 8") << QByteArray() << 8 << -1 << QByteArray();
        QTest::newRow("empty block, bound 0") << QByteArray() << 0 << -1 << QByteArray();

        // Literal-length extension 255, 255, 10 after a 3-bit field of 7: 527 literals.
        QByteArray lits(527, 'L');
        for (int i = 0; i < lits.size(); ++i)
            lits[i] = char('A' + i % 26);
        QTest::newRow("literal extension 527") << bytes({0x38, 0xFF, 0xFF, 0x0A}) + lits << 527 << 527 << lits;
        // The same for a 2-bit field: 3 + 255 + 1 = 259.
        QTest::newRow("2-bit literal extension 259")
            << bytes({0x58, 0xFF, 0x01}) + lits.left(259) << 300 << 259 << lits.left(259);

        // Last sequence's literals one byte short of / beyond the end of the block.
        QTest::newRow("last sequence one byte long") << example + 'g' << 64 << -6 << QByteArray();
        QTest::newRow("last sequence one byte short") << example.left(9) << 64 << -6 << QByteArray();
        // Last literals that do not fit the bound.
        QTest::newRow("last literals beyond bound")
            << bytes({0x28, 'a', 'b', 'c', 'd', 'e'}) << 4 << -2 << QByteArray();

        // A repeat-offset token first in the block copies with offset 1.
        QTest::newRow("first repeat-offset token")
            << bytes({0x68, 'z', 0x28, 'b', 'c', 'd', 'e', 'f'}) << 9 << 9 << QByteArray("zzzzbcdef");
        // 24-bit offset 2 with a pattern of period 2 and a match-length extension: 2 + (7 + 20 + 3) = 32 bytes.
        QTest::newRow("24-bit offset, overlapping")
            << bytes({0x57, 'x', 'y', 0x02, 0x00, 0x00, 0x14, 0x28, 'v', 'w', 'x', 'y', 'z'}) << 64 << 37
            << QByteArray("xy").repeated(16) + "vwxyz";
        // 16-bit offset 9 (a whole-word copy from a word back).
        // 16-bit offset 9 after a 3-bit literal field with extension (7 + 2 = 9 literals), match 7 + 1 + 3.
        QTest::newRow("16-bit offset 9") << bytes({0x3F, 0x02, '1',  '2',  '3',  '4', '5', '6', '7', '8',
                                                   '9',  0x09, 0x00, 0x01, 0x28, 'a', 'b', 'c', 'd', 'e'})
                                         << 64 << 25 << QByteArray("12345678912345678912abcde");

        // A match starting before the output, and the offset 0, are faults (found after reading the offset).
        QTest::newRow("match before output start")
            << bytes({0x08, 'a', 0x02, 0x00, 0x28, 'b', 'c', 'd', 'e', 'f'}) << 64 << -5 << QByteArray();
        QTest::newRow("10-bit offset before output start")
            << bytes({0x88, 'a', 0x05, 0x28, 'b', 'c', 'd', 'e', 'f'}) << 64 << -4 << QByteArray();
        QTest::newRow("offset 0, 16-bit")
            << bytes({0x08, 'a', 0x00, 0x00, 0x28, 'b', 'c', 'd', 'e', 'f'}) << 64 << -5 << QByteArray();
        QTest::newRow("offset 0, 10-bit")
            << bytes({0x88, 'a', 0x00, 0x28, 'b', 'c', 'd', 'e', 'f'}) << 64 << -4 << QByteArray();
        QTest::newRow("offset 0, 24-bit")
            << bytes({0x48, 'a', 0x00, 0x00, 0x00, 0x28, 'b', 'c', 'd', 'e', 'f'}) << 64 << -6 << QByteArray();

        // A match reaching into the last five bytes of the bound.
        QTest::newRow("match into reserved tail") << example << 15 << -5 << QByteArray();
        // Match-length extension of 255s running into the end of the block.
        QTest::newRow("match extension runs off the end")
            << bytes({0x8F, 'a', 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) << 100000 << -7 << QByteArray();
        // Literal-length extension of 255s running to the end of the block.
        QTest::newRow("literal extension runs off the end")
            << bytes({0x38, 0xFF, 0xFF, 0xFF}) << 100000 << -3 << QByteArray();
        QTest::newRow("literal extension cut") << bytes({0x38}) << 100000 << -2 << QByteArray();
        // A match ending 3 bytes before the end of the block: refused with any bound (found by fuzzing).
        QTest::newRow("match ending in the last five bytes")
            << bytes({0x6F, 0x12, 0x63, 0x5D, 0x00, 0x00, 0x00, 0x00}) << 9680 << -6 << QByteArray();
        // An empty last sequence followed by stray bytes.
        QTest::newRow("bytes after an empty last sequence")
            << bytes({0x8F, 'a', 0x01, 0x00}) + QByteArray(6, 0) << 64 << -6 << QByteArray();
    }
    void handmadeBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, bound);
        QFETCH(int, expected);
        QFETCH(QByteArray, output);
        QByteArray out;
        const int n = decode(block, bound, &out);
        if (expected < 0) {
            QVERIFY2(n < 0, qPrintable(QString::number(n)));
            QCOMPARE(n, expected);
        } else {
            QCOMPARE(n, expected);
            QCOMPARE(out, output);
        }
    }

    // Cut and damaged blocks never make the decoder leave its buffers (checked by the sanitizers) and give either
    // a negative result or a length within the bound.
    void damagedBlocksStayInBounds()
    {
        QRandomGenerator rng(12345);
        const QStringList names = {QStringLiteral("print_small.log.lz5"), QStringLiteral("fault_small.log.lz5"),
                                   QStringLiteral("runs.bin.fast.lz5"), QStringLiteral("runs.bin.hc15.lz5")};
        int failures = 0;
        for (const QString &name : names) {
            const QByteArray block = readFixture(name);
            QVERIFY(!block.isEmpty());
            QByteArray whole;
            QVERIFY(decode(block, 8 * block.size(), &whole) > 0);
            for (int cut = 0; cut < block.size(); cut += 1 + block.size() / 300) {
                // A cut can land where the rest reads as a last sequence; then it decodes to less than the whole.
                const int bound = 8 * block.size();
                QByteArray out;
                const int n = decode(block.left(cut), bound, &out);
                QVERIFY2(n >= -1 - cut && n < whole.size(),
                         qPrintable(QStringLiteral("%1 cut at %2 gave %3").arg(name).arg(cut).arg(n)));
                if (n >= 0)
                    QCOMPARE(out, whole.left(n));
            }
            for (int round = 0; round < 300; ++round) {
                QByteArray bad = block;
                const int flips = 1 + int(rng.bounded(4));
                for (int f = 0; f < flips; ++f)
                    bad[int(rng.bounded(bad.size()))] = char(rng.bounded(256));
                const int bound = int(rng.bounded(8 * block.size() + 1));
                const int n = decode(bad, bound);
                QVERIFY(n <= bound);
                QVERIFY(n >= -1 - bad.size());
                if (n < 0)
                    ++failures;
            }
        }
        QVERIFY(failures > 0);
    }

    void decompressLogFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("raw");
        QTest::newRow("print log") << "print_small.log.lz5" << true << "print_small.log";
        QTest::newRow("fault log") << "fault_small.log.lz5" << true << "fault_small.log";
        QTest::newRow("exactly 8x") << "ratio8_exact.log.fast.lz5" << true << "ratio8_exact.log";
        QTest::newRow("8x + 1") << "ratio8_plus1.log.fast.lz5" << false << "";
    }
    void decompressLogFile()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, ok);
        QFETCH(QString, raw);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.log"));
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + fixture, dir.filePath("in.lz5")));
        QString reason;
        QCOMPARE(audit::decompressLogFile(dir.filePath("in.lz5"), out, &reason), ok);
        QCOMPARE(reason.isEmpty(), ok);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ok ? readFixture(raw) : QByteArray());
        // Readable by its owner alone, whatever the umask.
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(out).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // Decoded into memory: the same text, the same verdict.
        audit::DecodedLog log;
        QString memoryReason;
        QCOMPARE(audit::decompressLog(dir.filePath("in.lz5"), log, &memoryReason), ok);
        QCOMPARE(memoryReason, reason);
        QCOMPARE(QByteArray(log.data.get(), int(log.size)), ok ? readFixture(raw) : QByteArray());
    }

    void decompressLogFileFailures()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.log"));

        // Missing input: no output file.
        QVERIFY(!audit::decompressLogFile(dir.filePath("missing.lz5"), out));
        QVERIFY(!QFile::exists(out));

        // Empty input and the empty block: failed, empty output file left.
        for (const QByteArray &content : {QByteArray(), bytes({0x00})}) {
            QFile in(dir.filePath("in.lz5"));
            QVERIFY(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
            in.write(content);
            in.close();
            QVERIFY(!audit::decompressLogFile(in.fileName(), out));
            QVERIFY(QFile::exists(out));
            QCOMPARE(QFileInfo(out).size(), 0);
            QFile::remove(out);
        }

        // Output that cannot be opened.
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/print_small.log.lz5"), dir.filePath("p.lz5")));
        QVERIFY(!audit::decompressLogFile(dir.filePath("p.lz5"), dir.filePath("no/such/dir/out.log")));
    }

    // The decoded file is always a new file: a file or a link already at its name is left as it is, and the
    // block is never read through a link nor waited for on a FIFO.
    void decompressLogFileRefusesPlantedNames()
    {
        QTemporaryDir dir;
        const QString block = dir.filePath(QStringLiteral("p.lz5"));
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/print_small.log.lz5"), block));
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        const auto targetIntact = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) && f.readAll() == "keep me";
        };

        // An existing file at the output name.
        QVERIFY(!audit::decompressLogFile(block, target));
        QVERIFY(targetIntact());
        // A link at the output name, to an existing file and dangling.
        QVERIFY(QFile::link(target, dir.filePath("link.log")));
        QVERIFY(!audit::decompressLogFile(block, dir.filePath("link.log")));
        QVERIFY(targetIntact());
        QVERIFY(QFile::link(dir.filePath("nowhere.log"), dir.filePath("dangling.log")));
        QVERIFY(!audit::decompressLogFile(block, dir.filePath("dangling.log")));
        QVERIFY(!QFile::exists(dir.filePath("nowhere.log")));

        // The block behind a link, and a FIFO in its place: refused at once, no output made.
        QVERIFY(QFile::link(block, dir.filePath("linked.lz5")));
        QString reason;
        QVERIFY(!audit::decompressLogFile(dir.filePath("linked.lz5"), dir.filePath("a.log"), &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("a.log")));
        const QByteArray fifo = QFile::encodeName(dir.filePath("fifo.lz5"));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(!audit::decompressLogFile(dir.filePath("fifo.lz5"), dir.filePath("b.log")));
        QVERIFY(!QFile::exists(dir.filePath("b.log")));
    }

    // The cap on the decoded size: a log that decodes to more than it fails and says so; one at the cap passes.
    void decompressLogFileCap_data()
    {
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("ok");
        QTest::newRow("cap at the decoded size") << qint64(4775) << true;
        QTest::newRow("cap one byte below") << qint64(4774) << false;
        QTest::newRow("cap below the compressed size") << qint64(2334) << false;
    }
    void decompressLogFileCap()
    {
        QFETCH(qint64, cap);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/print_small.log.lz5"), dir.filePath("p.lz5")));
        QString reason;
        QCOMPARE(audit::decompressLogFile(dir.filePath("p.lz5"), dir.filePath("p.log"), &reason, size_t(cap)), ok);
        if (!ok)
            QVERIFY2(reason.contains(QString::number(cap)), qPrintable(reason));
        QCOMPARE(QFileInfo(dir.filePath("p.log")).size(), ok ? 4775 : 0);
        QCOMPARE(audit::c_nMaxDecodedLogSize, size_t(512) << 20);
    }
};

QTEST_GUILESS_MAIN(TestLz5)
#include "tst_lz5.moc"
