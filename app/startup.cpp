/*
 * Provides the start-up steps of the program: the single-instance lock, command-line parsing, the
 * application font and style sheet, and the bounded wait for worker jobs at exit. The lock is a
 * QLockFile in the user's runtime directory. It is polled every 50 ms until the wait runs out, and
 * CheckIsRunning keeps the lock it takes for the life of the process. ParseStartOptions turns
 * "--page NAME" into a Widget page index, and any usage error comes back together with the help
 * text.
 */
#include "app/startup.h"

#include "app/widget.h"
#include "core/clock.h"
#include "core/ui/messagebox.h"
#include "core/messages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QThreadPool>

namespace {
constexpr int c_iLockRetryMs = 50; // pause between two tries of a held instance lock
} // namespace

QString InstanceLockPath(const QString &appName)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty path makes TakeInstanceLock return a result with no lock and otherInstance false,
    // so the program starts as if it were alone.
    if (dir.isEmpty() || appName.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + appName + QStringLiteral(".lock");
}

InstanceLock TakeInstanceLock(const QString &path, int waitMs)
{
    InstanceLock result;
    if (path.isEmpty())
        return result;
    auto lock = std::make_unique<QLockFile>(path);
    // Only an owner that has ended makes a lock stale; by default Qt would also take over the lock of a
    // window that has simply been open for more than 30 s.
    lock->setStaleLockTime(0);
    // With waitMs 500, the loop tries at waited 0, 50, …, 500: eleven tries and ten sleeps. A
    // failure at 500 then reports another instance.
    for (int waited = 0;; waited += c_iLockRetryMs) {
        // A zero timeout never blocks inside Qt; all waiting happens in the loop through
        // zorvex::sleepMs.
        if (lock->tryLock(0)) {
            result.lock = std::move(lock);
            return result;
        }
        // Errors such as PermissionError end the loop at once, without a lock and without claiming
        // another instance.
        if (lock->error() != QLockFile::LockFailedError)
            return result; // the lock cannot be made here at all: no sign of another instance
        if (waited >= waitMs) {
            result.otherInstance = true;
            return result;
        }
        zorvex::sleepMs(c_iLockRetryMs);
    }
}

bool CheckIsRunning()
{
    // Static, so the lock file stays held until the process exits. Later calls find the lock
    // already held and answer false.
    static InstanceLock held;
    if (held.lock)
        return false;
    // When no lock was taken, held.lock stays null and the next call tries again.
    held = TakeInstanceLock(InstanceLockPath(QCoreApplication::applicationName()));
    return held.otherInstance;
}

int ShowAlreadyRunning()
{
    const QString title = zorvex::text(msg::c_szAppTitle);
    QMessageBox box(QMessageBox::Information, title,
                    QCoreApplication::translate("zorvex", "%1已经处于运行中！").arg(title), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(zorvex::text(msg::c_szButtonOk));
    zorvex::widenForTitle(box);
    box.exec();
    return 0;
}

StartOptions ParseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(zorvex::text(msg::c_szAppTitle));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit."));
    const QCommandLineOption pageOption(
        QStringLiteral("page"),
        QStringLiteral("Open the feature page NAME: %1.").arg(Widget::PageNames().join(QStringLiteral(", "))),
        QStringLiteral("NAME"));
    parser.addOption(helpOption);
    parser.addOption(pageOption);
    // Taken once both options are added and before parsing, so a usage error can still print the
    // full help.
    options.helpText = parser.helpText();

    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return options;
    }
    options.help = parser.isSet(helpOption);
    if (parser.isSet(pageOption)) {
        const QString name = parser.value(pageOption);
        const int index = Widget::PageIndexOf(name);
        // PageIndexOf gives -1 for an unknown name, and the table holds no entry for index 0, so
        // this test rejects only unknown names.
        if (index <= 0) {
            options.error = QStringLiteral("Unknown page '%1'; one of: %2.")
                                .arg(name, Widget::PageNames().join(QStringLiteral(", ")));
            return options;
        }
        options.page = index;
    }
    return options;
}

bool WaitForRunningFlows(int timeoutMs)
{
    // waitForDone returns false when the timeout passes with jobs still running.
    return QThreadPool::globalInstance()->waitForDone(timeoutMs);
}

QString ApplicationFontFamily()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Arial.ttf"));
    // -1 means the bundled font could not be loaded.
    if (id == -1)
        return QStringLiteral("Arial");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QStringLiteral("Arial") : families.first();
}

QString ApplicationStyleSheet(const QString &family)
{
    // With "Arial" this gives QWidget { font-family: 'Arial'; font-size: 10pt; }.
    return QStringLiteral("QWidget { font-family: '") + family + QStringLiteral("'; font-size: 10pt; }");
}
