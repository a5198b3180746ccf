// Decoder throughput in MB/s of output on the shared fixtures and on a generated 200,000-record print log
// compressed with the simulated printer's encoder (or, when given, on block files: bench_lz5_decode FILE.lz5 ...).
#include "audit/lz5.h"
#include "sim/cmd_logs.h"
#include "sim/lz5_encoder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <ctime>
#include <vector>

static void run(const QString &path, QByteArray block = QByteArray())
{
    QFile file(path);
    if (block.isEmpty()) {
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("%s: cannot open\n", qPrintable(path));
            return;
        }
        block = file.readAll();
    }
    std::vector<char> out(size_t(block.size()) * 16);
    const int bound = int(out.size());
    int n = LZ5_decompress_safe(block.constData(), out.data(), block.size(), bound);
    if (n < 0) {
        std::printf("%s: decode failed (%d)\n", qPrintable(path), n);
        return;
    }
    // Repeat for at least a second of decoding. The machine may be shared: the figure per CPU second of this
    // thread is the one to compare; wall-clock is shown beside it.
    QElapsedTimer timer;
    timer.start();
    timespec cpu0, cpu1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    long long rounds = 0;
    while (timer.elapsed() < 1000 || rounds < 5) {
        n = LZ5_decompress_safe(block.constData(), out.data(), block.size(), bound);
        ++rounds;
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double wall = timer.nsecsElapsed() / 1e9;
    const double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    const double bytes = double(n) * double(rounds);
    std::printf("%-36s %8d -> %9d bytes  %7.1f MB/s per CPU second (%7.1f MB/s wall, %lld rounds)\n",
                qPrintable(path.section('/', -1)), block.size(), n, bytes / cpu / 1e6, bytes / wall / 1e6, rounds);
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
    if (argc > 1)
        return 0;

    std::string text;
    const char *users[] = {"alice", "王芳", "j.smith", "reception", "m.garcia"};
    const char *files2[] = {"报价单", "report", "产品说明书", "minutes", "发票扫描件"};
    for (long id = 1; id <= 200000; ++id)
        text += sim::printLogLine(id, 1650000000 + id * 37, 1650000000 + id * 37 + id % 11, users[id % 5],
                                  "PC-" + std::to_string(id % 40),
                                  std::string(files2[id % 5]) + "_" + std::to_string(id % 997) + ".pdf",
                                  int(id % 30 + 1), int(id % 3), int(id % 3)) +
                "\n";
    const std::vector<uint8_t> packed = sim::lz5Compress(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    run(QStringLiteral("generated 200000-record print log"),
        QByteArray(reinterpret_cast<const char *>(packed.data()), int(packed.size())));
    return 0;
}
