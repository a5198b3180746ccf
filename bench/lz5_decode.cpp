// LZ5 decoder throughput against its floor, a memcpy of the decoded bytes, and against the decoder before the
// fast path (bench/lz5_before.h), all in the same run: the shared fixtures and generated 200,000-record print and
// 100,000-record fault logs compressed with the simulated printer's encoder.
//
//   bench_lz5_decode [FILE.lz5 ...]            check that both decoders agree, then time floor / before / after
//   bench_lz5_decode --write DIR               write the generated blocks to DIR (for bench/lz5_callgrind.sh)
//   bench_lz5_decode --once before|after FILE  decode FILE once at 8 x its size (for instruction counts)
//   bench_lz5_decode --agree ROUNDS            damaged and cut fixtures with random bounds: both decoders must
//                                              give the same result and bytes
//
// Times are CPU seconds of this thread (the machine may be shared); each decoder runs in several interleaved
// rounds and the fastest round counts, so that a busy neighbour slows all three alike or none.
#include "audit/lz5.h"
#include "bench/lz5_before.h"
#include "sim/cmd_logs.h"
#include "sim/lz5_encoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Decoder = int (*)(const char *, char *, int, int);

double cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Block
{
    std::string name;
    QByteArray data;
};

// The output bound DecompressLog uses (8 x the block), or a larger one for a block that needs it.
int boundFor(const QByteArray &block, Decoder decode, std::vector<char> &out)
{
    for (long long factor : {8LL, 64LL, 256LL}) {
        const long long bound = std::min<long long>(factor * block.size(), INT_MAX);
        out.assign(size_t(bound), 0);
        if (decode(block.constData(), out.data(), block.size(), int(bound)) >= 0)
            return int(bound);
    }
    return -1;
}

std::vector<Block> generatedBlocks()
{
    std::string print;
    const char *users[] = {"alice", "王芳", "j.smith", "reception", "m.garcia", "李建国", "ops-admin"};
    const char *docs[] = {"报价单", "report", "产品说明书", "minutes", "发票扫描件", "合同草案", "timesheet"};
    for (long id = 1; id <= 200000; ++id)
        print += sim::printLogLine(id, 1650000000 + id * 37, 1650000000 + id * 37 + id % 11, users[id % 7],
                                   "PC-" + std::to_string(id % 40),
                                   std::string(docs[(id / 3) % 7]) + "_" + std::to_string(id % 997) + ".pdf",
                                   int(id % 30 + 1), int(id % 3 + 1), int(id % 3)) +
                 "\n";
    std::string fault;
    const char *faults[] = {"卡纸", "缺纸", "碳粉不足", "前盖打开", "定影器错误", "Paper jam in tray 2"};
    const char *states[] = {"已处理", "未处理"};
    for (long id = 1; id <= 100000; ++id) {
        const bool open = id % 9 == 0;
        fault += sim::faultLogLine(id, 1650000000 + id * 91, open ? 0 : 1650000000 + id * 91 + id % 600, faults[id % 6],
                                   states[open ? 1 : 0], 1650000000 + id * 91 - 30, users[id % 7],
                                   "PC-" + std::to_string(id % 40), std::string(docs[id % 7]) + ".docx",
                                   int(id % 12 + 1), 1) +
                 "\n";
    }
    std::vector<Block> blocks;
    for (const auto &[name, text] : {std::pair<std::string, const std::string &>("gen_print200k.lz5", print),
                                     std::pair<std::string, const std::string &>("gen_fault100k.lz5", fault)}) {
        const std::vector<uint8_t> packed =
            sim::lz5Compress(reinterpret_cast<const uint8_t *>(text.data()), text.size());
        blocks.push_back({name, QByteArray(reinterpret_cast<const char *>(packed.data()), int(packed.size()))});
    }
    return blocks;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Fastest CPU time of one call of work, over rounds of at least 50 ms each. The clock is read once per batch of
// calls, the batch doubling until it lasts a millisecond: reading a thread's CPU time is a system call (over a
// microsecond on a virtual machine), as long as decoding a small block.
struct Timer
{
    double best = 1e30;
    void round(const std::function<void()> &work)
    {
        long long calls = 0;
        long long batch = 1;
        const double start = cpuNow();
        double now = start;
        do {
            const double batchStart = now;
            for (long long i = 0; i < batch; ++i)
                work();
            calls += batch;
            now = cpuNow();
            if (now - batchStart < 0.001)
                batch *= 2;
        } while (now - start < 0.05 || calls < 3);
        best = std::min(best, (now - start) / double(calls));
    }
};

bool run(const Block &block)
{
    std::vector<char> out;
    const int bound = boundFor(block.data, before::LZ5_decompress_safe, out);
    if (bound < 0) {
        std::printf("%-28s does not decode\n", block.name.c_str());
        return false;
    }
    // Both decoders: same result, same bytes (into buffers of exactly the bound, then of the decoded size).
    std::vector<char> outAfter(out.size(), 0);
    const int n = before::LZ5_decompress_safe(block.data.constData(), out.data(), block.data.size(), bound);
    const int m = LZ5_decompress_safe(block.data.constData(), outAfter.data(), block.data.size(), bound);
    if (n != m || std::memcmp(out.data(), outAfter.data(), size_t(std::max(n, 0))) != 0 ||
        LZ5_decompress_safe(block.data.constData(), outAfter.data(), block.data.size(), n) != n) {
        std::printf("%-28s DECODERS DISAGREE (%d, %d)\n", block.name.c_str(), n, m);
        return false;
    }

    std::vector<char> copy(static_cast<size_t>(n));
    Timer floor, old, now;
    for (int r = 0; r < 7; ++r) {
        floor.round([&] { std::memcpy(copy.data(), out.data(), size_t(n)); });
        old.round([&] { before::LZ5_decompress_safe(block.data.constData(), out.data(), block.data.size(), bound); });
        now.round([&] { LZ5_decompress_safe(block.data.constData(), out.data(), block.data.size(), bound); });
    }
    const auto mbs = [n](double t) { return double(n) / t / 1e6; };
    std::printf("%-28s %8d -> %9d  memcpy %8.0f  before %7.0f  after %7.0f MB/s  after/before time %.3f  "
                "after/memcpy %.1f\n",
                block.name.c_str(), block.data.size(), n, mbs(floor.best), mbs(old.best), mbs(now.best),
                now.best / old.best, now.best / floor.best);
    return true;
}

// Both decoders on damaged copies of the fixtures (bytes changed, cut, tails of 255) into exactly sized buffers.
int agree(long rounds)
{
    std::vector<QByteArray> seeds;
    for (const char *name : {"print_small.log.lz5", "fault_small.log.lz5", "runs.bin.fast.lz5", "runs.bin.hc15.lz5",
                             "ratio8_exact.log.fast.lz5", "print_medium.log.hc15.lz5"})
        seeds.push_back(readFile(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + QLatin1String(name)));
    std::mt19937_64 rng(20261214);
    long differ = 0, failed = 0;
    for (long r = 0; r < rounds; ++r) {
        QByteArray block = seeds[rng() % seeds.size()];
        if (block.size() > 4096 && rng() % 2)
            block = block.mid(int(rng() % (block.size() - 2048)), 2048);
        switch (rng() % 4) {
        case 0:
            block.truncate(int(rng() % (block.size() + 1)));
            break;
        case 1:
            for (int f = 1 + int(rng() % 4); f > 0; --f)
                block[int(rng() % block.size())] = char(rng());
            break;
        case 2:
            block[int(rng() % block.size())] = char(255);
            block.append(QByteArray(int(rng() % 8), char(255)));
            break;
        default:
            break;
        }
        const int bound = int(rng() % (8 * block.size() + 64));
        const std::vector<char> in(block.begin(), block.end());
        std::vector<char> a(size_t(bound) + 1, 0), b(size_t(bound) + 1, 0);
        const int n = before::LZ5_decompress_safe(in.data(), a.data(), int(in.size()), bound);
        const int m = LZ5_decompress_safe(in.data(), b.data(), int(in.size()), bound);
        if (n < 0)
            ++failed;
        if (n != m || (n > 0 && std::memcmp(a.data(), b.data(), size_t(n)) != 0)) {
            if (++differ <= 5)
                std::printf("round %ld: %d bytes, bound %d: before %d, after %d\n", r, block.size(), bound, n, m);
        }
    }
    std::printf("%ld blocks, %ld rejected, %ld decoded differently\n", rounds, failed, differ);
    return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--write") {
        for (const Block &b : generatedBlocks()) {
            QFile file(QString::fromStdString(args[1] + "/" + b.name));
            if (!file.open(QIODevice::WriteOnly) || file.write(b.data) != b.data.size())
                return 1;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "--agree")
        return agree(std::atol(args[1].c_str()));
    if (args.size() == 3 && args[0] == "--once") {
        const QByteArray block = readFile(QString::fromStdString(args[2]));
        const Decoder decode = args[1] == "before" ? before::LZ5_decompress_safe : LZ5_decompress_safe;
        // The bound DecompressLog gives, so that only this one decode is counted.
        const int bound = int(std::min<long long>(8LL * block.size(), INT_MAX));
        std::vector<char> out(static_cast<size_t>(bound));
        const int n = decode(block.constData(), out.data(), block.size(), bound);
        std::printf("%d\n", n);
        return n < 0;
    }

    std::vector<Block> blocks;
    for (const std::string &a : args)
        blocks.push_back({a.substr(a.rfind('/') + 1), readFile(QString::fromStdString(a))});
    if (blocks.empty()) {
        for (const char *name : {"print_small.log.lz5", "fault_small.log.lz5", "print_medium.log.fast.lz5",
                                 "print_medium.log.hc4.lz5", "print_medium.log.hc9.lz5", "print_medium.log.hc15.lz5",
                                 "runs.bin.fast.lz5", "runs.bin.hc15.lz5", "ratio8_exact.log.fast.lz5"})
            blocks.push_back({name, readFile(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + QLatin1String(name))});
        for (Block &b : generatedBlocks())
            blocks.push_back(std::move(b));
    }
    bool ok = true;
    for (const Block &b : blocks)
        ok = run(b) && ok;
    return ok ? 0 : 1;
}
