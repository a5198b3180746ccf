#include "app/startup.h"
#include "app/widget.h"
#include "core/language.h"
#include "core/stopsignals.h"
#include "core/ui/waitingbox.h"
#include "pages/auditform.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_FONTCONFIG_UPDATE", "0");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt reads this attribute when the application object is made; set later it has no effect. Qt 6 always
    // scales to the screen, which the window's fixed geometry is laid out for.
    QApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
#endif

    QApplication app(argc, argv);
    // The language of every text below: LC_ALL, LC_MESSAGES or LANG.
    zorvex::installTranslation(app);

    const StartOptions options = ParseStartOptions(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(QCoreApplication::applicationName()), qPrintable(options.error),
                     qPrintable(options.helpText));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(options.helpText), stdout);
        return 0;
    }

    if (CheckIsRunning())
        return ShowAlreadyRunning();

    const QString family = ApplicationFontFamily();
    QApplication::setFont(QFont(family, 10));
    app.setStyleSheet(ApplicationStyleSheet(family));

    // SIGINT and SIGTERM cancel the running flow like its 取消 button and end the program (128 + the signal):
    // the flow stops, removes its temporary files, and the program ends without asking.
    const zorvex::StopSignals stopSignals(zorvex::CancelToken(), [](int sig) {
        QMetaObject::invokeMethod(
            qApp,
            [sig]() {
                WaitingBox::cancelAll();
                QCoreApplication::exit(128 + sig);
            },
            Qt::QueuedConnection);
    });
    AuditForm::RemoveStaleFetchDirs();

    int exitCode = 0;
    {
        Widget window;
        if (options.page != Widget::PageHome)
            window.SlotChangeForm(options.page);
        window.show();
        exitCode = app.exec();
    }

    // A flow still running (the application was told to quit while its waiting box was open) was cancelled when
    // its box ended; it gets a moment to release the printer. The application object would wait without limit.
    if (!WaitForRunningFlows(c_iExitWaitMs)) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
