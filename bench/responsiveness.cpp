// Largest GUI-thread stall per printer flow, from the click to the flow's result box, with simulated printers that
// answer every request 250 ms late. Every flow runs once with the flows' waits replaced by a clock that returns at
// once, then the Wi-Fi join with a wrong password runs once more with real waits (about a minute). Then the time
// from a press of the waiting box's 取消 button to the box closing, with real waits, pressed at several moments
// of a Wi-Fi join, a Wi-Fi scan and a log fetch: median and worst beside the goal. Run under umockdev-wrapper:
//     umockdev-wrapper build/bench/bench_responsiveness [--fake-only]
#include "tests/pages/responsiveness_usb_scenarios.h"

#include "tests/support/fakeclock.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char *c_realTimeFlow = "wifi join, wrong password"; // the one flow also run with real waits
constexpr qint64 c_cancelGoalMs = 250;                              // median from 取消 to the box closing
constexpr qint64 c_cancelBoundMs = 1000;                            // every cancel

bool report(const responsiveness::Scenario &scenario, const responsiveness::Measurement &m, const char *clock)
{
    const bool asPlanned = m.outcome == scenario.outcome;
    std::printf("%-28s %-5s %8lld ms %9lld ms  %s\n", scenario.name, clock, m.largestGapMs, m.elapsedMs,
                asPlanned ? "ok" : qPrintable(QStringLiteral("unexpected: ") + m.outcome));
    std::fflush(stdout);
    return asPlanned;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!sim::Testbed::preloadActive()) {
        std::fprintf(stderr, "run me under umockdev-wrapper\n");
        return 2;
    }
    const bool fakeOnly = argc > 1 && std::strcmp(argv[1], "--fake-only") == 0;

    testsupport::freshInstallPrefix();
    sim::Testbed tb;
    bool allAsPlanned = true;
    std::printf("%-28s %-5s %11s %12s\n", "flow", "waits", "largest gap", "click→result");
    const QList<responsiveness::Scenario> all = responsiveness::scenarios();
    {
        testsupport::FakeClock clock;
        // The first page, waiting box and message box of the process load fonts and styles; that one-off cost
        // is not a flow's.
        responsiveness::cleaning(tb);
        for (const responsiveness::Scenario &s : all)
            allAsPlanned = report(s, s.run(tb), "fake") && allAsPlanned;
    }
    if (!fakeOnly) {
        for (const responsiveness::Scenario &s : all)
            if (std::strcmp(s.name, c_realTimeFlow) == 0)
                allAsPlanned = report(s, s.run(tb), "real") && allAsPlanned;
    }

    if (fakeOnly)
        return allAsPlanned ? 0 : 1;
    // Cancel latency: presses spread over each flow's stages (the printer's answer in flight or a poll wait).
    std::printf("\n%-28s %10s %10s %10s\n", "cancel (取消 to box closed)", "presses", "median", "worst");
    std::vector<qint64> every;
    const int pressesAt[] = {150, 400, 700, 1100, 1600, 2300, 3100, 4400, 6000};
    for (const char *flow : {"wifi join", "wifi scan", "log fetch"}) {
        std::vector<qint64> samples;
        for (const int at : pressesAt) {
            const qint64 ms = responsiveness::cancelLatency(tb, QString::fromLatin1(flow), at);
            if (ms >= 0)
                samples.push_back(ms);
        }
        std::sort(samples.begin(), samples.end());
        every.insert(every.end(), samples.begin(), samples.end());
        if (samples.empty()) {
            std::printf("%-28s %10d %10s %10s\n", flow, 0, "-", "-");
            allAsPlanned = false;
            continue;
        }
        std::printf("%-28s %10zu %7lld ms %7lld ms\n", flow, samples.size(), samples[samples.size() / 2],
                    samples.back());
    }
    std::sort(every.begin(), every.end());
    if (!every.empty()) {
        const qint64 median = every[every.size() / 2];
        const qint64 worst = every.back();
        std::printf("%-28s %10zu %7lld ms %7lld ms   goal: median < %lld ms, every one < %lld ms: %s\n", "all",
                    every.size(), median, worst, c_cancelGoalMs, c_cancelBoundMs,
                    median < c_cancelGoalMs && worst < c_cancelBoundMs ? "met" : "NOT MET");
        allAsPlanned = allAsPlanned && median < c_cancelGoalMs && worst < c_cancelBoundMs;
    }
    return allAsPlanned ? 0 : 1;
}
