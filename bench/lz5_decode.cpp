// Decoder throughput in MB/s of output on the shared fixtures (and, when given, on further block files:
// bench_lz5_decode FILE.lz5 ...).
#include "audit/lz5.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <vector>

static void run(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("%s: cannot open\n", qPrintable(path));
        return;
    }
    const QByteArray block = file.readAll();
    std::vector<char> out(size_t(block.size()) * 16);
    const int bound = int(out.size());
    int n = LZ5_decompress_safe(block.constData(), out.data(), block.size(), bound);
    if (n < 0) {
        std::printf("%s: decode failed (%d)\n", qPrintable(path), n);
        return;
    }
    // Repeat for at least a second of decoding.
    QElapsedTimer timer;
    timer.start();
    long long rounds = 0;
    while (timer.elapsed() < 1000 || rounds < 5) {
        n = LZ5_decompress_safe(block.constData(), out.data(), block.size(), bound);
        ++rounds;
    }
    const double secs = timer.nsecsElapsed() / 1e9;
    std::printf("%-40s %9d -> %9d bytes  %8.1f MB/s  (%lld rounds)\n", qPrintable(path.section('/', -1)), block.size(),
                n, double(n) * rounds / secs / 1e6, rounds);
}

int main(int argc, char **argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    if (files.isEmpty())
        for (const char *name : {"print_medium.log.fast.lz5", "print_medium.log.hc4.lz5", "print_medium.log.hc9.lz5",
                                 "print_medium.log.hc15.lz5", "runs.bin.fast.lz5"})
            files << QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + QLatin1String(name);
    for (const QString &f : files)
        run(f);
    return 0;
}
