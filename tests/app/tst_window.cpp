/*
 * Tests the start-up rules (command line, one instance per user and variant, bounded exit wait),
 * the fixed main window, and page navigation by button, index and Escape. Pages are addressed by
 * their stack index, in the order windowFrame checks: 0 home, then 1 to 8 for the feature pages.
 * The test binary also serves as its own lock holder: main runs holdInstanceLock instead of the
 * tests when given c_szHoldLockArg, and LockHolder starts that mode, optionally as another uid
 * through setpriv, reads its first output line and ends it by closing its stdin. RuntimeDirs gives
 * each process a private XDG_RUNTIME_DIR and puts the caller's value back when it is destroyed.
 */
#include "app/homeform.h"
#include "app/startup.h"
#include "app/widget.h"
#include "core/ui/baseform.h"
#include "core/paths.h"
#include "core/ui/waitingbox.h"
#include "tests/support/printers.h"
#include "tests/support/fakeclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/testprefix.h"

#include <QComboBox>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Installed printers known by their names only.
QList<stPrinterInfo> printersNamed(const QStringList &names)
{
    QList<stPrinterInfo> printers;
    for (const QString &name : names)
        printers << testsupport::printer(name, QString(), 0, QString());
    return printers;
}

// main only treats a run as a holder when this flag is argv[1] and exactly one more argument, the
// executable name, follows it.
constexpr const char *c_szHoldLockArg = "--hold-instance-lock";

// Runtime directories as a login session makes them: one per user, owned by it, mode 0700.
class RuntimeDirs
{
public:
    // The variable is saved so the destructor can restore it. The base gets mode 0711 so that a
    // holder running as another uid can pass through it into its own subdirectory but cannot list
    // it.
    RuntimeDirs() : m_saved(qgetenv("XDG_RUNTIME_DIR")) { ::chmod(QFile::encodeName(m_base.path()), 0711); }
    ~RuntimeDirs()
    {
        // qgetenv gives the same empty value for an unset variable and an empty one, so both cases
        // end up unset.
        if (m_saved.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_saved);
    }
    // The directory of uid (-1: this process's user), made on first use.
    QString of(int uid)
    {
        // For example, uid -1 run as uid 1000 gives <base>/1000, the same directory the test
        // process itself uses.
        const uid_t owner = uid < 0 ? ::geteuid() : uid_t(uid);
        const QString dir = m_base.path() + "/" + QString::number(owner);
        // mkpath also succeeds when the directory already exists, so every call sets the mode and
        // owner again.
        if (QDir().mkpath(dir)) {
            ::chmod(QFile::encodeName(dir), 0700);
            // chown only works as root. A failure is only reported when the directory belongs to
            // another uid, because a directory for our own uid is ours already.
            if (::chown(QFile::encodeName(dir), owner, owner) != 0 && owner != ::geteuid())
                qWarning("cannot give %s to uid %u", qPrintable(dir), unsigned(owner));
        }
        // The path is returned even when mkpath failed; callers only find out when the lock cannot
        // be taken.
        return dir;
    }

private:
    // Removed together with this object, so every per-uid directory goes with it.
    QTemporaryDir m_base;
    QByteArray m_saved;
};

// This program run again as a process that takes the instance lock of a given executable name and keeps it
// until its input ends.
class LockHolder
{
public:
    LockHolder(RuntimeDirs &dirs, const QString &appName, int uid)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The holder gets its runtime directory only through its environment. The test process
        // sets its own separately, with qputenv.
        env.insert("XDG_RUNTIME_DIR", dirs.of(uid));
        m_process.setProcessEnvironment(env);
        const QStringList args{c_szHoldLockArg, appName};
        if (uid < 0) {
            m_process.start(QCoreApplication::applicationFilePath(), args);
        } else {
            const QString id = QString::number(uid);
            // setpriv sets the real and effective uid and gid to uid and drops the supplementary
            // groups before it runs this binary in holder mode.
            m_process.start("setpriv", QStringList{"--reuid", id, "--regid", id, "--clear-groups", "--",
                                                   QCoreApplication::applicationFilePath()} +
                                           args);
        }
        // Waits at most 10 s to start and 20 s for the first line. If either fails, m_state stays
        // empty and the caller's comparison with "held" fails instead of hanging.
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(20000))
            m_state = m_process.readLine().trimmed();
    }
    ~LockHolder()
    {
        // Closing stdin gives the holder EOF, which ends its read loop, so it exits and gives up
        // the lock. It is only killed if it has not finished within 10 s.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            kill();
    }
    QByteArray state() const { return m_state; }
    // A kill ends the holder without a normal exit. staleAndOldLocks uses this to leave a lock
    // file behind.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QByteArray m_state;
};

// The holder's side: prints "held" or "other" and keeps the lock until stdin ends.
int holdInstanceLock(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The name comes from argv[2], so InstanceLockPath names the lock after the requested variant
    // and not after this test binary.
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    // Passes 0 where the test side uses the default second argument.
    const InstanceLock lock = TakeInstanceLock(InstanceLockPath(QCoreApplication::applicationName()), 0);
    std::printf("%s\n", lock.lock ? "held" : "other");
    // When stdout is a pipe it is block-buffered. Without this flush the line would not reach
    // LockHolder's waitForReadyRead until the process exits.
    std::fflush(stdout);
    // Blocks until stdin ends. lock stays alive until the return, so the lock is held for the
    // whole time.
    while (std::getchar() != EOF) {
    }
    return 0;
}

} // namespace

// Start-up rules, main window and page navigation.
class TestWindow : public QObject
{
    Q_OBJECT

private:
    // Takes the first combo box on the page. The tests use it as the printer selector, whose count
    // shows whether the page has read the printer list.
    static QComboBox *selectorOf(QWidget *page) { return page->findChild<QComboBox *>(); }
    // Finds the button by its visible text. It returns null if there is none, and escapeGoesHome
    // uses the result without checking.
    static QPushButton *backButtonOf(QWidget *page)
    {
        for (QPushButton *button : page->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("返回"))
                return button;
        }
        return nullptr;
    }

private slots:
    // Runs before each test function. emptyPrinterListSaysSo writes no printer list and expects an
    // empty selector, so it depends on this reset.
    void init() { testsupport::freshInstallPrefix(); }

    void windowFrame()
    {
        Widget window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Zorvex激光打印工具"));
        QCOMPARE(window.size(), QSize(400, 420));
        QCOMPARE(window.minimumSize(), QSize(400, 420));
        QCOMPARE(window.maximumSize(), QSize(400, 420));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        // Centred on the virtual desktop using only its width and height. For example, 1920x1080
        // gives (760, 330).
        QCOMPARE(window.pos(), QPoint((desktop.width() - 400) / 2, (desktop.height() - 420) / 2));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.stack()->count(), 9);
        QCOMPARE(window.stack()->currentIndex(), 0);
        // These positions are the indexes that SlotChangeForm and the other tests use, for example
        // 3 for NetForm and 8 for WifiConfForm.
        const QStringList classes = {"HomeForm",       "AlignmentForm",   "CleanForm",
                                     "NetForm",        "WatermarkForm",   "AuditForm",
                                     "NetSecurityForm", "IdentityForm",   "WifiConfForm"};
        for (int i = 0; i < classes.size(); ++i)
            QCOMPARE(QString(window.stack()->widget(i)->metaObject()->className()), classes.at(i));
    }

    void homePageButtons()
    {
        Widget window;
        auto *home = qobject_cast<HomeForm *>(window.stack()->widget(0));
        QVERIFY(home);
        const auto buttons = home->findChildren<QPushButton *>();
        // The home page must have exactly these two push buttons. A back button or any other
        // button would break this count.
        QCOMPARE(buttons.size(), 2);
        QMap<QString, QPushButton *> byText;
        for (QPushButton *button : buttons)
            byText[button->text()] = button;
        QVERIFY(byText.contains("网络设置") && byText.contains("连接无线网络"));
        QCOMPARE(byText["网络设置"]->geometry(), QRect(100, 160, 200, 30));
        QCOMPARE(byText["连接无线网络"]->geometry(), QRect(100, 200, 200, 30));

        byText["网络设置"]->click();
        QCOMPARE(window.stack()->currentIndex(), 3);
        // Goes back to home by index before clicking the second button, because that button lives
        // on the home page.
        window.SlotChangeForm(0);
        byText["连接无线网络"]->click();
        QCOMPARE(window.stack()->currentIndex(), 8);
    }

    void navigationRefreshesFeaturePagesOnly()
    {
        testsupport::writePrinterList(printersNamed({"a"}));
        Widget window;
        QWidget *net = window.stack()->widget(3);
        QCOMPARE(selectorOf(net)->count(), 0); // nothing read before the first visit

        window.SlotChangeForm(3);
        QCOMPARE(window.stack()->currentIndex(), 3);
        QCOMPARE(selectorOf(net)->count(), 1);

        // The list is rewritten while page 3 is showing; the page only picks it up when it is
        // entered again.
        testsupport::writePrinterList(printersNamed({"a", "b"}));
        window.SlotChangeForm(0);
        QCOMPARE(window.stack()->currentIndex(), 0);
        QCOMPARE(selectorOf(net)->count(), 1); // going home refreshes nothing

        window.SlotChangeForm(3);
        QCOMPARE(selectorOf(net)->count(), 2); // every visit reads the list again
    }

    void invalidIndexIgnored_data()
    {
        QTest::addColumn<int>("index");
        // Covers one below the range, one past the last page (the stack holds 9), and a value far
        // out of range.
        QTest::newRow("-1") << -1;
        QTest::newRow("9") << 9;
        QTest::newRow("large") << 1000;
    }
    void invalidIndexIgnored()
    {
        QFETCH(int, index);
        testsupport::writePrinterList(printersNamed({"a"}));
        Widget window;
        // Page 2 is the only page entered, so any selector filled elsewhere would show that the
        // bad index refreshed another page.
        window.SlotChangeForm(2);
        window.SlotChangeForm(index);
        QCOMPARE(window.stack()->currentIndex(), 2);
        // Page 0 is left out here because it is home; every other page must still hold an empty
        // selector.
        for (int i = 1; i < 9; ++i) {
            if (i != 2)
                QCOMPARE(selectorOf(window.stack()->widget(i))->count(), 0);
        }
    }

    void backButtonsReturnHome()
    {
        Widget window;
        for (int i = 1; i < 9; ++i) {
            window.SlotChangeForm(i);
            QPushButton *back = nullptr;
            // When more than one button has this text, the last one found is used.
            for (QPushButton *button : window.stack()->widget(i)->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("返回"))
                    back = button;
            }
            QVERIFY(back);
            // The click returns to 0, and the next pass of the loop enters the next page directly
            // from there.
            back->click();
            QCOMPARE(window.stack()->currentIndex(), 0);
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("usageError");
        QTest::newRow("none") << QStringList() << 0 << false;
        QTest::newRow("network") << QStringList{"--page", "network"} << 3 << false;
        QTest::newRow("wifi") << QStringList{"--page", "wifi"} << 8 << false;
        QTest::newRow("clean") << QStringList{"--page", "clean"} << 2 << false;
        QTest::newRow("align") << QStringList{"--page", "align"} << 1 << false;
        QTest::newRow("watermark") << QStringList{"--page", "watermark"} << 4 << false;
        // The "--page=value" form is accepted as well as two separate arguments.
        QTest::newRow("logs, = form") << QStringList{"--page=logs"} << 5 << false;
        QTest::newRow("netsec") << QStringList{"--page", "netsec"} << 6 << false;
        QTest::newRow("identity") << QStringList{"--page", "identity"} << 7 << false;
        // Every error row expects page 0, so a failed parse never selects a page.
        QTest::newRow("unknown page") << QStringList{"--page", "printers"} << 0 << true;
        QTest::newRow("home is no feature page") << QStringList{"--page", "home"} << 0 << true;
        QTest::newRow("name case differs") << QStringList{"--page", "Clean"} << 0 << true;
        QTest::newRow("value missing") << QStringList{"--page"} << 0 << true;
        QTest::newRow("unknown option") << QStringList{"--pages", "clean"} << 0 << true;
        QTest::newRow("stray argument") << QStringList{"clean"} << 0 << true;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, page);
        QFETCH(bool, usageError);
        // The list starts with a program name, as argv does, and the parser skips it.
        const StartOptions options = ParseStartOptions(QStringList{"printer-toolbox-t520"} + arguments);
        // A non-empty error text is what marks a usage error.
        QCOMPARE(!options.error.isEmpty(), usageError);
        QCOMPARE(options.page, page);
    }

    // The page a start with "--page" opens is entered as from the home page: refreshed, and left by its back
    // button or Escape.
    void startPageEnteredLikeFromHome()
    {
        // With one printer written, each page must show exactly one entry after it is entered,
        // which proves it was refreshed.
        testsupport::writePrinterList(printersNamed({"a"}));
        // PageNames lists the names that --page accepts. Each one gets a fresh window, so a
        // refresh carried over from an earlier page cannot hide a missing one.
        for (const QString &name : Widget::PageNames()) {
            Widget window;
            const int index = Widget::PageIndexOf(name);
            window.SlotChangeForm(index);
            QCOMPARE(window.stack()->currentIndex(), index);
            QCOMPARE(selectorOf(window.stack()->currentWidget())->count(), 1);
        }
    }

    // Escape on a feature page goes home, as its back button does, but never while the page's back button is
    // off or a flow's waiting box is open.
    void escapeGoesHome_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<bool>("duringFlow");
        // The index expected afterwards: 0 when Escape went home, or the page itself when Escape
        // was blocked.
        QTest::addColumn<int>("expected");
        QTest::newRow("network page") << 3 << true << false << 0;
        QTest::newRow("logs page") << 5 << true << false << 0;
        QTest::newRow("back button off") << 2 << false << false << 2;
        QTest::newRow("waiting box open") << 2 << true << true << 2;
    }
    void escapeGoesHome()
    {
        QFETCH(int, page);
        QFETCH(bool, backEnabled);
        QFETCH(bool, duringFlow);
        QFETCH(int, expected);
        testsupport::writePrinterList(printersNamed({"a"}));
        Widget window;
        window.show();
        // Key events only reach the window the way a user's keys would once it is the active
        // window.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.SlotChangeForm(page);
        QWidget *current = window.stack()->currentWidget();
        backButtonOf(current)->setEnabled(backEnabled);
        if (duringFlow) {
            // Shared, so the timer callbacks and the worker lambda, which all hold copies, can use
            // the flag after this block has ended.
            auto release = std::make_shared<std::atomic<bool>>(false);
            QTimer::singleShot(50, &window, [&window, release]() {
                // The keys go where a user's would: to the window behind the box, then to the box itself.
                QTest::keyClick(&window, Qt::Key_Escape);
                if (QWidget *box = QApplication::activeModalWidget())
                    QTest::keyClick(box, Qt::Key_Escape);
                // The release comes 50 ms after the keys, so the waiting box is still open when
                // they arrive. Without it, the worker gives up after 500 × 10 ms = 5 s.
                QTimer::singleShot(50, [release]() { *release = true; });
            });
            // RunFlow blocks here while the timers fire, and returns the worker's value once it
            // finishes.
            const std::optional<int> done = RunFlow<int>(current, QStringLiteral("清洗中"), [release](auto) {
                for (int i = 0; i < 500 && !*release; ++i)
                    QThread::msleep(10);
                return 1;
            });
            QCOMPARE(done, std::optional<int>(1));
        } else {
            // Escape is sent to the selector, so it only works if the key travels up from a child
            // control to the page.
            QTest::keyClick(selectorOf(current), Qt::Key_Escape);
        }
        QCOMPARE(window.stack()->currentIndex(), expected);
    }

    // Page titles at the 15 pt the pages give them, with the application's style sheet in force.
    void pageTitleSize()
    {
        // qApp is shared by all the tests, so the sheet in use before this test is put back at the
        // end.
        const QString savedSheet = qApp->styleSheet();
        // According to fontAndStyle, this sheet sets every QWidget to 10 pt, so the 15 pt check
        // below shows that the title overrides it.
        qApp->setStyleSheet(ApplicationStyleSheet("Arial"));
        Widget window;
        window.show();
        for (int i = 1; i < 9; ++i) {
            QWidget *page = window.stack()->widget(i);
            auto *title = page->findChild<QLabel *>("labelTitle");
            QVERIFY(title);
            // The style sheet is only applied to the font once the widget is polished, so the
            // point size is read after this call.
            title->ensurePolished();
            QCOMPARE(title->font().pointSize(), 15);
            QLabel *name = nullptr;
            for (QLabel *label : page->findChildren<QLabel *>())
                name = label->text() == QStringLiteral("打印机名称") ? label : name;
            QVERIFY(name);
            name->ensurePolished();
            QCOMPARE(name->font().pointSize(), 10);
        }
        qApp->setStyleSheet(savedSheet);
    }

    // With no printer recorded by the driver the selector says so instead of staying blank.
    void emptyPrinterListSaysSo()
    {
        Widget window;
        window.show();
        window.SlotChangeForm(3);
        QComboBox *selector = selectorOf(window.stack()->currentWidget());
        // Nothing was written after init's reset, so the selector is empty and has nothing chosen.
        QCOMPARE(selector->count(), 0);
        QCOMPARE(selector->currentIndex(), -1);
        // Drawn unlike a plain empty selector of the same size and style, and naming how to add a printer.
        QComboBox plain(window.stack()->currentWidget());
        // Same parent and geometry, so any difference in the grabbed images comes from how the
        // empty selector is drawn.
        plain.setGeometry(selector->geometry());
        plain.show();
        QVERIFY(selector->grab().toImage() != plain.grab().toImage());
        QVERIFY(selector->toolTip().contains(QStringLiteral("添加打印机")));

        // A list that appears later is shown with its first printer chosen, as before.
        testsupport::writePrinterList(printersNamed({"a", "b"}));
        // Leaving and re-entering page 3 makes the page read the list again.
        window.SlotChangeForm(0);
        window.SlotChangeForm(3);
        QCOMPARE(selector->count(), 2);
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(selector->currentText(), QStringLiteral("a"));
    }

    // Message boxes are at least as wide as their title needs beside the title bar's buttons.
    void messageBoxesFitTheirTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("okCancel");
        QTest::newRow("short text") << QStringLiteral("设置成功！") << false;
        QTest::newRow("empty text") << QString() << false;
        QTest::newRow("ok and cancel") << QStringLiteral("确定？") << true;
    }
    void messageBoxesFitTheirTitle()
    {
        QFETCH(QString, text);
        QFETCH(bool, okCancel);
        // Stays 0 until the first visible message box is seen, so only its first size is kept.
        int width = 0;
        QString title;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&]() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (box->isVisible() && width == 0) {
                    width = box->width();
                    title = box->windowTitle();
                }
            }
        });
        // ShowMessageBoxOk blocks in its own event loop. A 1 ms timer keeps running inside it and
        // captures the box while it is open.
        probe.start(1);
        // Answers each box, so the blocking calls below return.
        testsupport::MessageBoxAnswerer answerer;
        if (okCancel)
            BaseForm::ShowMessageBoxOkCancel(text);
        else
            BaseForm::ShowMessageBoxOk(text);
        QCOMPARE(title, QStringLiteral("Zorvex激光打印工具"));
        QFont bold = QApplication::font();
        bold.setBold(true);
        // Title text plus window icon, minimise and close buttons (about 32 px each) and margins.
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 3 * 32,
                 qPrintable(QString::number(width)));
    }

    void alreadyRunningMessage()
    {
        testsupport::MessageBoxAnswerer answerer;
        // The already-running path returns exit code 0 after showing exactly one box.
        QCOMPARE(ShowAlreadyRunning(), 0);
        QCOMPARE(answerer.seen().size(), 1);
        const testsupport::SeenMessageBox box = answerer.seen().first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Zorvex激光打印工具"));
        QCOMPARE(box.text, QStringLiteral("Zorvex激光打印工具已经处于运行中！"));
        // The button text is compared exactly, including the two spaces between its characters.
        QCOMPARE(box.buttons, QStringList{QStringLiteral("确  定")});
    }

    // One instance per user and per product variant: a lock file named after the executable in the user's
    // runtime directory. The holder is a second process (this program, as another user where the row says so).
    void singleInstance_data()
    {
        QTest::addColumn<QString>("holderName");
        // With -1 the holder runs as the current user, so it shares this test's runtime directory.
        QTest::addColumn<int>("holderUid"); // -1: the same user as this test
        QTest::addColumn<QString>("ourName");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same user, same variant") << "printer-toolbox-t520" << -1 << "printer-toolbox-t520" << true;
        QTest::newRow("same user, other variant") << "printer-toolbox-t530" << -1 << "printer-toolbox-t520" << false;
        // Both names begin with the same 16 characters "printer-toolbox-" and differ only after
        // them. The row expects no refusal, so the lock must use the whole name.
        QTest::newRow("names alike past 15 characters")
            << "printer-toolbox-demo" << -1 << "printer-toolbox-t520" << false;
        // A uid 1001 holder locks in its own runtime directory, so our lock does not clash with
        // it.
        QTest::newRow("other user, same variant") << "printer-toolbox-t520" << 1001 << "printer-toolbox-t520" << false;
    }
    void singleInstance()
    {
        QFETCH(QString, holderName);
        QFETCH(int, holderUid);
        QFETCH(QString, ourName);
        QFETCH(bool, refused);
        // Only root can make setpriv change to another uid.
        if (holderUid >= 0 && ::geteuid() != 0)
            QSKIP("needs root to run the holder as another user (setpriv)");
        RuntimeDirs dirs;
        LockHolder holder(dirs, holderName, holderUid);
        // The holder must really hold its lock before ours is tried; otherwise the row would prove
        // nothing.
        QCOMPARE(holder.state(), QByteArray("held"));

        // While the clock exists, sleptMs afterwards reports how long TakeInstanceLock waited.
        testsupport::FakeClock clock;
        // Set after the holder has started, because the holder got its own directory through its
        // environment. For uid -1 the two directories are the same.
        qputenv("XDG_RUNTIME_DIR", dirs.of(-1).toLocal8Bit());
        const InstanceLock ours = TakeInstanceLock(InstanceLockPath(ourName));
        QCOMPARE(ours.otherInstance, refused);
        QCOMPARE(ours.lock != nullptr, !refused);
        // A refusal must come only after the full wait, not straight away.
        if (refused)
            QVERIFY(testsupport::FakeClock::sleptMs() >= c_iInstanceLockWaitMs); // the bounded wait was used
    }

    // A lock left behind by an instance that was killed is taken over; the lock of a live instance is kept
    // however long that instance has been running.
    void staleAndOldLocks()
    {
        RuntimeDirs dirs;
        qputenv("XDG_RUNTIME_DIR", dirs.of(-1).toLocal8Bit());
        const QString path = InstanceLockPath("printer-toolbox-t520");
        testsupport::FakeClock clock;
        {
            LockHolder live(dirs, "printer-toolbox-t520", -1);
            QCOMPARE(live.state(), QByteArray("held"));
            // The lock file is backdated by an hour, so its age alone cannot make the live
            // holder's lock count as stale.
            const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
            file.close();
            QVERIFY(TakeInstanceLock(path).otherInstance);

            // Killed without a clean exit, so its file stays behind. Leaving the block then only
            // closes stdin on a process that has already ended.
            live.kill();
            QVERIFY(QFile::exists(path)); // a killed process leaves its lock file
        }
        // Once the holder is gone, the file it left behind does not stop our lock from being
        // taken.
        const InstanceLock ours = TakeInstanceLock(path);
        QVERIFY(!ours.otherInstance);
        QVERIFY(ours.lock);
    }

    void noRuntimeDirectoryStartsNormally()
    {
        // An empty path, as when there is no runtime directory, gives no lock and no refusal.
        const InstanceLock lock = TakeInstanceLock(QString());
        QVERIFY(!lock.otherInstance);
        QVERIFY(!lock.lock);
        // A lock that cannot be created does not count as another instance either, so the program
        // still starts.
        const InstanceLock unwritable = TakeInstanceLock("/proc/zorvex-no-such-dir/printer-toolbox-t520.lock");
        QVERIFY(!unwritable.otherInstance);
    }

    // The end of the program waits for running flows, but only so long.
    void exitWaitIsBounded()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        // The job runs for at most 1000 × 5 ms = 5 s unless it is released earlier; here it counts
        // as a running flow.
        QFuture<void> job = QtConcurrent::run([release]() {
            for (int i = 0; i < 1000 && !*release; ++i)
                QThread::msleep(5);
        });
        QElapsedTimer timer;
        timer.start();
        // Returns false once 50 ms pass with the job still running, and well within 2 s.
        QVERIFY(!WaitForRunningFlows(50));
        QVERIFY(timer.elapsed() < 2000);
        *release = true;
        // After the release the job ends soon, so a 5 s limit is met and the call reports success.
        QVERIFY(WaitForRunningFlows(5000));
        QVERIFY(job.isFinished());
    }

    // The product executable starts without a word on its output, with or without a start page, and refuses a
    // wrong page with a usage error.
    void productStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // -1: still running after the start, then stopped by the test
        QTest::addColumn<QString>("stderrPattern");
        // "^$" only matches an empty stderr.
        QTest::newRow("plain start") << QStringList() << -1 << "^$";
        QTest::newRow("start on the cleaning page") << QStringList{"--page", "clean"} << -1 << "^$";
        // Exit code 2 and a message that names the bad page and lists the valid pages, starting
        // with network.
        QTest::newRow("unknown page") << QStringList{"--page", "nope"} << 2 << "Unknown page 'nope'; one of: network";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "^$";
    }
    void productStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrPattern);
        // The product executable is looked for in ../app, next to this test's own directory.
        const QString program = QCoreApplication::applicationDirPath() + "/../app/printer-toolbox-t520";
        if (!QFile::exists(program))
            QSKIP("printer-toolbox-t520 is not built");
        RuntimeDirs dirs;
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dirs.of(-1));
        // The offscreen platform lets the product show its window without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(program, arguments);
        QVERIFY(app.waitForStarted());
        if (exitCode < 0) {
            // Running: its lock is there once it has passed the instance check; give it time to show the window.
            const QString lock = dirs.of(-1) + "/printer-toolbox-t520.lock";
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);
            QTest::qWait(1500);
            QCOMPARE(app.state(), QProcess::Running);
            // A still-running product is asked to stop; its stderr is read only after it has
            // finished.
            app.terminate();
            QVERIFY(app.waitForFinished(10000));
        } else {
            QVERIFY(app.waitForFinished(20000));
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), exitCode);
        }
        const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(QRegularExpression(stderrPattern).match(errors).hasMatch(), qPrintable(errors));
        // The usage text goes to stdout, which is why the "help" row expects an empty stderr.
        if (arguments.contains("--help"))
            QVERIFY(app.readAllStandardOutput().contains("--page <NAME>"));
    }

    void fontAndStyle()
    {
        QCOMPARE(ApplicationFontFamily(), QStringLiteral("Arial"));
        // This is the sheet that pageTitleSize applies and that its 10 pt label check relies on.
        QCOMPARE(ApplicationStyleSheet("Arial"), QStringLiteral("QWidget { font-family: 'Arial'; font-size: 10pt; }"));
    }
};

int main(int argc, char *argv[])
{
    // Holder mode is chosen before any QApplication is made. holdInstanceLock builds only a
    // QCoreApplication from the same arguments.
    if (argc == 3 && qstrcmp(argv[1], c_szHoldLockArg) == 0)
        return holdInstanceLock(argc, argv);
    // A QApplication is needed for the widget tests that follow.
    QApplication app(argc, argv);
    TestWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window.moc"
