// Largest GUI-thread stall per printer flow, from the click to the flow's result box, with simulated printers that
// answer every request 250 ms late. Every flow runs once with the flows' waits replaced by a clock that returns at
// once, then the Wi-Fi join with a wrong password runs once more with real waits (about a minute). Run under
// umockdev-wrapper:
//     umockdev-wrapper build/bench/bench_responsiveness [--fake-only]
#include "tests/pages/responsiveness_usb_scenarios.h"

#include "tests/support/fakeclock.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char *c_realTimeFlow = "wifi join, wrong password"; // the one flow also run with real waits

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
    return allAsPlanned ? 0 : 1;
}
