// Peak memory and time of decoding a log file (audit::decompressLogFile) against its floor, the compressed size
// plus the decoded size, and against the way it was done before: the whole 8 x bound allocated zero-filled and
// the decoded text written in one piece.
//
//   bench_decompress_log [records]     a generated print log of that many records (default 200,000)
//   bench_decompress_log FILE.lz5      a block file
//
// Each way runs in a fresh process of this program, so that neither inherits the other's heap; its peak is the
// growth of its resident set (VmHWM after the run less VmRSS before it, the peak reset first).
#include "audit/lz5.h"
#include "sim/cmd_logs.h"
#include "sim/lz5_encoder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The decoding as it was before: the 8 x bound zero-filled, the text written with one write.
bool decompressBefore(const QString &lz5Path, const QString &outPath)
{
    QFile in(lz5Path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray block = in.readAll();
    in.close();
    int result = -1;
    std::vector<char> output;
    if (block.size() <= INT32_MAX / 8) {
        output.resize(size_t(block.size()) * 8);
        result = LZ5_decompress_safe(block.constData(), output.data(), block.size(), int(output.size()));
    }
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || result < 1)
        return false;
    return out.write(output.data(), result) == result && out.flush();
}

long long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// One way in this process: prints "peak-growth-bytes seconds ok".
int measure(const std::string &way, const QString &lz5Path, const QString &outPath)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from the current resident set
    clear.close();
    const long long before = statusKiB("VmRSS:");
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const bool ok = way == "before" ? decompressBefore(lz5Path, outPath) : audit::decompressLogFile(lz5Path, outPath);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const long long peak = statusKiB("VmHWM:");
    std::printf("%lld %.6f %d\n", (peak - before) * 1024,
                double(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9, ok ? 1 : 0);
    return ok ? 0 : 1;
}

struct Result
{
    long long peak = -1;
    double seconds = 0;
    bool ok = false;
};

Result runChild(const char *self, const std::string &way, const QString &lz5Path, const QString &outPath)
{
    QFile::remove(outPath);
    Result r;
    const std::string command = std::string("'") + self + "' --measure " + way + " '" + lz5Path.toStdString() + "' '" +
                                outPath.toStdString() + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    int ok = 0;
    if (std::fscanf(pipe, "%lld %lf %d", &r.peak, &r.seconds, &ok) != 3)
        r.peak = -1;
    r.ok = pclose(pipe) == 0 && ok == 1;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));

    QTemporaryDir dir;
    QString lz5Path = dir.filePath(QStringLiteral("print.log.lz5"));
    const QString outPath = dir.filePath(QStringLiteral("print.log"));
    const bool isFile = argc > 1 && QFileInfo(QString::fromLocal8Bit(argv[1])).isFile();
    if (isFile) {
        lz5Path = QString::fromLocal8Bit(argv[1]);
    } else {
        // Generated in a child so that this process stays small.
        const long records = argc > 1 ? std::atol(argv[1]) : 200000;
        const pid_t pid = fork();
        if (pid == 0) {
            std::string text;
            const char *users[] = {"alice", "王芳", "j.smith", "reception", "m.garcia", "李建国", "ops-admin"};
            const char *docs[] = {"报价单", "report", "产品说明书", "minutes", "发票扫描件", "合同草案"};
            for (long id = 1; id <= records; ++id)
                text += sim::printLogLine(id, 1650000000 + id * 37, 1650000000 + id * 37 + id % 11, users[id % 7],
                                          "PC-" + std::to_string(id % 40),
                                          std::string(docs[(id / 3) % 6]) + "_" + std::to_string(id % 997) + ".pdf",
                                          int(id % 30 + 1), int(id % 3 + 1), int(id % 3)) +
                        "\n";
            const std::vector<uint8_t> packed =
                sim::lz5Compress(reinterpret_cast<const uint8_t *>(text.data()), text.size());
            QFile file(lz5Path);
            _exit(file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char *>(packed.data()),
                                                                qint64(packed.size())) == qint64(packed.size())
                      ? 0
                      : 1);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0)
            return 1;
    }

    const Result after = runChild(argv[0], "after", lz5Path, outPath);
    const long long decoded = QFileInfo(outPath).size();
    const Result before = runChild(argv[0], "before", lz5Path, outPath);
    const long long compressed = QFileInfo(lz5Path).size();
    const long long floor = compressed + decoded;
    std::printf("block %lld bytes -> %lld bytes decoded; floor (compressed + decoded) %.1f MiB\n", compressed, decoded,
                floor / 1048576.0);
    std::printf("before: peak %8.1f MiB (%.2f x floor), %7.1f ms%s\n", before.peak / 1048576.0,
                double(before.peak) / double(floor), before.seconds * 1e3, before.ok ? "" : "  FAILED");
    std::printf("after:  peak %8.1f MiB (%.2f x floor), %7.1f ms%s\n", after.peak / 1048576.0,
                double(after.peak) / double(floor), after.seconds * 1e3, after.ok ? "" : "  FAILED");
    return before.ok && after.ok ? 0 : 1;
}
