// Peak memory of a 50 MB USB file download from a simulated printer. Run under umockdev-wrapper:
//     umockdev-wrapper build/bench/bench_usbdownload [megabytes]
#include "sim/frames.h"
#include "sim/testbed.h"

#include "device/UtilLibusb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The process's resident-set high-water mark; on Linux getrusage gives ru_maxrss in kilobytes. As
// a peak it never falls, so the growth printed below is only what the download pushed above the
// highest point reached before it.
long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!sim::Testbed::preloadActive()) {
        std::fprintf(stderr, "run me under umockdev-wrapper\n");
        return 2;
    }
    // Decimal megabytes: the default 50 gives 50,000,000 bytes; an argument atol cannot read gives
    // 0.
    const size_t megabytes = argc > 1 ? size_t(std::atol(argv[1])) : 50;
    const size_t size = megabytes * 1000 * 1000;

    sim::Testbed tb;
    // The vendor and product numbers and the serial given here must be the ones passed to
    // USBSendRecvDataLoop below, which finds the printer by them.
    sim::Printer &p = tb.attach(0x2C7E, 0xAC, "BENCH1");
    p.setDownloadChunk(sim::c_dlMaxData);
    // Generated on demand, so the printer side holds no copy of the file either.
    p.putGeneratedFile("/logs/print.log.lz5", size, [](size_t i) { return uint8_t(i * 31 + (i >> 11)); });

    QTemporaryDir dir;
    const std::string local = dir.filePath("print.log.lz5").toStdString();
    const long before = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    int total = 0;
    const int rc =
        USBSendRecvDataLoop(0x2C7E, 0xAC, "usb://Zorvex/TQ-108?serial=BENCH1", &total, local, "/logs/print.log.lz5");
    const qint64 ms = timer.elapsed();
    const long after = peakRssKiB();
    const long long fileSize = QFileInfo(QString::fromStdString(local)).size();
    std::printf("result %d, file %lld bytes (expected %zu), frames %d bytes, %lld ms\n", rc, fileSize, size, total, ms);
    std::printf("peak RSS before the download %ld KiB, after %ld KiB, growth %ld KiB\n", before, after, after - before);
    // Success needs a return of 0 and a file of exactly the requested size; the bytes themselves
    // are not compared.
    return rc == 0 && size_t(fileSize) == size ? 0 : 1;
}
