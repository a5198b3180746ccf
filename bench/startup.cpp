// Start-up: launch to first paint of the main window against a Qt Widgets program showing an empty 400 x 420
// window (bench_floor_hello_window), and the command-line tool's "list --json" against a Qt Core program
// printing one JSON line (bench_floor_json_line), each a fresh process, offscreen, in the same run.
//
//   bench_startup [runs]
//
// The window is started here the way the program's main starts it (environment, application, instance check,
// font, style sheet, window), as "bench_startup --window", ending after its first paint. Figures are medians
// of the runs, alternating the program and its floor.
#include "app/startup.h"
#include "app/widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Ends the application once the window has painted.
class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

int runWindow(int argc, char **argv)
{
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_FONTCONFIG_UPDATE", "0");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
#endif
    QApplication app(argc, argv);
    if (CheckIsRunning())
        return 3;
    const QString family = ApplicationFontFamily();
    QApplication::setFont(QFont(family, 10));
    app.setStyleSheet(ApplicationStyleSheet(family));
    Widget window;
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.show();
    return app.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall-clock milliseconds from start to end of one process; exits on a failure.
double timeProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("%s %s failed (%d)\n", qPrintable(program), qPrintable(args.join(' ')), p.exitCode());
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--window") == 0)
        return runWindow(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QTemporaryDir runtime; // the instance lock of each window start lives here
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString dir = QStringLiteral(ZORVEX_BENCH_DIR);
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<double> window, hello, list, line;
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            hello.push_back(timeProcess(dir + "/bench_floor_hello_window", {}, env));
            window.push_back(timeProcess(self, {QStringLiteral("--window")}, env));
        } else {
            window.push_back(timeProcess(self, {QStringLiteral("--window")}, env));
            hello.push_back(timeProcess(dir + "/bench_floor_hello_window", {}, env));
        }
        list.push_back(
            timeProcess(QStringLiteral(ZORVEX_CLI), {QStringLiteral("list"), QStringLiteral("--json")}, env));
        line.push_back(timeProcess(dir + "/bench_floor_json_line", {}, env));
    }
    std::printf("median of %d starts, wall-clock ms from launch to end:\n", runs);
    std::printf(
        "  window to first paint      %8.1f ms   Qt Widgets 400x420 window (floor) %8.1f ms   %.2fx (goal <= 2)\n",
        median(window), median(hello), median(window) / median(hello));
    std::printf(
        "  list --json                %8.1f ms   Qt Core one JSON line (floor)     %8.1f ms   %.2fx (goal <= 1.5)\n",
        median(list), median(line), median(list) / median(line));
    return 0;
}
