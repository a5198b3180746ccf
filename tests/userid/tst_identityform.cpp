/*
 * Tests IdentityForm through its child widgets: Page finds the fields by object name and the
 * confirm button by its text, confirm fills them and clicks while a MessageBoxAnswerer collects
 * the texts of the boxes shown, and results are checked by reading userid.dat back through
 * userid::user. Each test starts on a fresh temporary install prefix with an empty userid
 * directory and the fake clock at its start. InitForm is called after the printer list and
 * identity file are prepared, and again to revisit the page, since that call loads the stored
 * identity into the fields.
 */
#include "pages/identityform.h"

#include "core/models.h"
#include "core/paths.h"
#include "core/safefile.h"
#include "tests/support/printers.h"
#include "tests/support/identityclock.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testprefix.h"
#include "userid/user_info.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

using testsupport::identityclock::c_lStart;

QString identityDir()
{
    return zorvex::installPrefix() + QStringLiteral("userid");
}

QString identityPath()
{
    return identityDir() + QStringLiteral("/userid.dat");
}

// The USB address is the same for every model, so only the model decides whether the page accepts
// the printer.
void writeOnePrinter(const QString &model)
{
    testsupport::writePrinterList({testsupport::usbPrinter("office", model, "usb://Zorvex/TQ-101?serial=1")});
}

// Stores an identity as the store writes it, at the current fake time.
void storeIdentity(const QString &user, const QString &password, qint64 validitySeconds)
{
    userid::user identity;
    // Names go in as UTF-8 bytes; the checks read them back with QString::fromUtf8.
    identity.usr = user.toUtf8().toStdString();
    identity.pwd = password.toUtf8().toStdString();
    identity.timeout_seconds = validitySeconds;
    QVERIFY(identity.set_tofile());
}

// A failed open yields a marker rather than an empty array, so comparing against stored content
// cannot pass by accident.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The encrypted form of a value as a field of the file, for writing identity files by hand; qFatal
// ends the program since no row can be built without it.
QByteArray fieldOf(const std::string &plain)
{
    std::string field;
    if (!userid::user::encrypt(plain, field))
        qFatal("encrypt failed");
    return QByteArray::fromStdString(field);
}

} // namespace

// Identity page: fields, validity selector, confirming and showing the stored identity.
class TestIdentityForm : public QObject
{
    Q_OBJECT

private:
    // form is declared first so it exists before the member initializers below look up its
    // children; a lookup that finds nothing leaves a null pointer.
    struct Page
    {
        IdentityForm form;
        QLineEdit *user = form.findChild<QLineEdit *>(QStringLiteral("lineEditUser"));
        QLineEdit *password = form.findChild<QLineEdit *>(QStringLiteral("lineEditPassword"));
        QComboBox *timeout = form.findChild<QComboBox *>(QStringLiteral("comboBoxTimeout"));
        // Found by its text on each call; nullptr if no button has it.
        QPushButton *set()
        {
            for (QPushButton *button : form.findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("确认"))
                    return button;
            }
            return nullptr;
        }
    };

    // Fills the fields, presses Set and returns the texts of the boxes shown.
    static QStringList confirm(Page &page, const QString &user, const QString &password, int timeoutIndex)
    {
        page.user->setText(user);
        page.password->setText(password);
        page.timeout->setCurrentIndex(timeoutIndex);
        // The answerer is made before the click so the boxes the click opens are handled and their
        // texts collected.
        testsupport::MessageBoxAnswerer answerer;
        page.set()->click();
        return answerer.texts();
    }

private slots:
    void initTestCase() { testsupport::identityclock::install(); }
    void cleanupTestCase() { userid::setTimeSource(nullptr); }

    void init()
    {
        testsupport::freshInstallPrefix();
        QVERIFY(QDir().mkpath(identityDir()));
        testsupport::identityclock::reset();
    }

    // Checks the fixed layout, the 32-character limits, the hidden password and the five validity
    // choices with "30分钟" (index 1) preselected.
    void widgets()
    {
        Page page;
        QVERIFY(page.user && page.password && page.timeout && page.set());
        // findChild returns the first QLabel, expected to be the page title.
        QCOMPARE(page.form.findChild<QLabel *>()->text(), QStringLiteral("身份识别认证"));
        QMap<QString, QRect> labels;
        for (QLabel *label : page.form.findChildren<QLabel *>())
            labels[label->text()] = label->geometry();
        QCOMPARE(labels.value("用户名"), QRect(35, 85, 115, 18));
        QCOMPARE(labels.value("密码"), QRect(35, 120, 115, 18));
        QCOMPARE(labels.value("有效时间"), QRect(35, 155, 115, 18));
        QCOMPARE(page.user->geometry(), QRect(150, 85, 220, 18));
        QCOMPARE(page.password->geometry(), QRect(150, 120, 220, 18));
        QCOMPARE(page.timeout->geometry(), QRect(150, 155, 220, 18));
        QCOMPARE(page.set()->geometry(), QRect(160, 190, 80, 26));
        QCOMPARE(page.user->maxLength(), 32);
        QCOMPARE(page.password->maxLength(), 32);
        QCOMPARE(page.user->echoMode(), QLineEdit::Normal);
        QCOMPARE(page.password->echoMode(), QLineEdit::Password);
        QStringList items;
        for (int i = 0; i < page.timeout->count(); ++i)
            items << page.timeout->itemText(i);
        QCOMPARE(items, QStringList({"10分钟", "30分钟", "1小时", "6小时", "1天"}));
        QCOMPARE(page.timeout->currentIndex(), 1);
    }

    void confirmStoresTheIdentity_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("timeoutIndex");
        QTest::addColumn<qint64>("seconds");
        // seconds follows the index: 0 gives 600, 2 gives 3600, 4 gives 86400; a single space
        // counts as a filled field.
        QTest::newRow("10 minutes") << "alice"
                                    << "secret" << 0 << qint64(600);
        QTest::newRow("chinese, 1 hour") << "张三"
                                         << "密码 123" << 2 << qint64(3600);
        QTest::newRow("single space, 1 day") << " "
                                             << " " << 4 << qint64(86400);
    }

    void confirmStoresTheIdentity()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, timeoutIndex);
        QFETCH(qint64, seconds);
        writeOnePrinter(QStringLiteral("QV ZX-900")); // a model outside the catalogue
        Page page;
        page.form.InitForm();

        page.user->setText(user);
        page.password->setText(password);
        page.timeout->setCurrentIndex(timeoutIndex);
        testsupport::MessageBoxAnswerer answerer;
        page.set()->click();
        // Exactly one information box appears for a successful store.
        QCOMPARE(answerer.seen().size(), 1);
        const testsupport::SeenMessageBox &box = answerer.seen().first();
        QCOMPARE(box.text, QStringLiteral("添加成功！"));
        QCOMPARE(box.title, QStringLiteral("Zorvex激光打印工具"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QStringList({"确  定"}));

        userid::user stored;
        QVERIFY(stored.get_from_file());
        QCOMPARE(QString::fromUtf8(stored.get_usr_plain().c_str()), user);
        QCOMPARE(QString::fromUtf8(stored.get_pwd_plain().c_str()), password);
        QCOMPARE(stored.get_timeout_plain(), long(seconds));
        std::string login;
        // The login time is stored encrypted; decrypted it is the fake clock's start in decimal,
        // since no fake time passed.
        QVERIFY(userid::user::decrypt(stored.login_time, login));
        QCOMPARE(QByteArray(login.c_str()), QByteArray::number(qint64(c_lStart)));
    }

    void catalogueModelsAreRefused()
    {
        // Each catalogue model, as listed and lower-cased, is refused, so the match ignores case;
        // a new page per model picks up the list just written.
        for (const stModelInfo &row : c_stModelInfoList) {
            for (const QString &model :
                 {QString::fromLatin1(row.strName), QString::fromLatin1(row.strName).toLower()}) {
                writeOnePrinter(model);
                Page page;
                page.form.InitForm();
                QCOMPARE(confirm(page, "alice", "secret", 1), QStringList({"不支持该打印机型号！"}));
            }
        }
        // None of the refusals wrote the identity file.
        QVERIFY(!QFileInfo::exists(identityPath()));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("printerList");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QByteArray other =
            testsupport::printerListIni({testsupport::printer("office", "QV ZX-900", 0, QString())});
        QTest::newRow("no printer") << testsupport::printerListIni({}) << "alice"
                                    << "secret"
                                    << "请选择一个打印机进行操作！";
        QTest::newRow("no list file") << QByteArray() << "alice"
                                      << "secret"
                                      << "请选择一个打印机进行操作！";
        QTest::newRow("empty name") << other << ""
                                    << "secret"
                                    << "用户名/密码为空！";
        QTest::newRow("empty password") << other << "alice"
                                        << ""
                                        << "用户名/密码为空！";
        QTest::newRow("both empty") << other << ""
                                    << ""
                                    << "用户名/密码为空！";
    }

    void refusals()
    {
        QFETCH(QByteArray, printerList);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // The "no list file" row's empty array writes nothing, so the fresh prefix has no
        // cfg/printerlist.ini.
        if (!printerList.isEmpty())
            testsupport::writePrinterList(printerList);
        Page page;
        page.form.InitForm();
        QCOMPARE(confirm(page, user, password, 1), QStringList({message}));
        QVERIFY(!QFileInfo::exists(identityPath()));
    }

    // "添加成功！" only when the file was written; otherwise the reason, and the old identity stays whole.
    void failedWritesAreReported_data()
    {
        // kind is stored as int and converted back to FileError::Kind when the expected text is
        // built.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        QTest::newRow("no identity directory") << "missing" << int(zorvex::FileError::Missing);
        QTest::newRow("directory writable by all, not sticky") << "unsafe" << int(zorvex::FileError::Untrusted);
        QTest::newRow("a link in place of the directory") << "link" << int(zorvex::FileError::Untrusted);
        QTest::newRow("file system full") << "full" << int(zorvex::FileError::Failed);
    }
    void failedWritesAreReported()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        // The whole prefix on a small file system, filled to the brim once the old identity is stored.
        std::unique_ptr<testsupport::SmallTmpfs> fs;
        if (fault == "full") {
            fs = std::make_unique<testsupport::SmallTmpfs>(512);
            // Where SmallTmpfs cannot mount, the test is skipped with the reason it gives.
            if (!fs->isMounted())
                QSKIP(qPrintable(fs->why()));
            // The prefix moves onto that file system, so the identity directory must be created
            // again there.
            testsupport::useInstallPrefix(fs->path() + "/prefix/");
            QVERIFY(QDir().mkpath(identityDir()));
        }
        writeOnePrinter(QStringLiteral("QV ZX-900"));
        // The old identity, valid 600 s, is written before the fault so each case can check it
        // survives.
        storeIdentity(QStringLiteral("old"), QStringLiteral("pw"), 600);
        const QByteArray old = readFile(identityPath());
        if (fault == "full") {
            QVERIFY(fs->fill());
        } else if (fault == "missing") {
            QVERIFY(QDir(identityDir()).removeRecursively());
        } else if (fault == "unsafe") {
            // Adding read, write and search for others without the sticky bit must make the
            // directory untrusted.
            QVERIFY(QFile::setPermissions(identityDir(), QFile::permissions(identityDir()) | QFile::WriteOther |
                                                             QFile::ExeOther | QFile::ReadOther));
        } else {
            // The real directory moves aside and a symbolic link to it takes its name.
            QVERIFY(QDir().rename(identityDir(), identityDir() + "-real"));
            QVERIFY(QFile::link(identityDir() + "-real", identityDir()));
        }
        Page page;
        page.form.InitForm();
        zorvex::FileError error;
        error.kind = zorvex::FileError::Kind(kind);
        // A full disk gives its own text naming the file; other faults use the generic text for
        // their kind.
        const QString message = fault == "full" ? QStringLiteral("文件读写失败（磁盘空间不足）：%1").arg(identityPath())
                                                : zorvex::fileErrorText(error);
        QCOMPARE(confirm(page, "alice", "secret", 1), QStringList({message}));
        if (fault == "missing") {
            // The write must not recreate the removed directory.
            QVERIFY(!QFileInfo::exists(identityDir()));
        } else if (fault == "unsafe") {
            QCOMPARE(readFile(identityPath()), old);
        } else if (fault == "full") {
            QCOMPARE(readFile(identityPath()), old);
            // Nothing of the failed write is left beside it.
            QCOMPARE(QDir(identityDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"userid.dat"});
        } else {
            // In the link case the real directory's file still holds the old bytes, so nothing was
            // written through the link.
            QCOMPARE(readFile(identityDir() + "-real/userid.dat"), old);
        }
    }

    void showsTheStoredIdentity_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("validity");
        QTest::addColumn<long>("elapsed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("timeoutText");
        QTest::newRow("1 hour, 59 minutes later") << "张三" << qint64(3600) << 59 * 60L << true << "1小时";
        QTest::newRow("1 hour, 2 hours later") << "张三" << qint64(3600) << 2 * 3600L << false << "30分钟";
        // A validity equal to elapsed still shows (600 after 600), one second more does not; an
        // expired identity empties the fields and falls back to "30分钟", and a 90-minute validity
        // is shown but matches no choice, so it falls back too.
        QTest::newRow("10 minutes, at the limit") << "alice" << qint64(600) << 600L << true << "10分钟";
        QTest::newRow("10 minutes, one second over") << "alice" << qint64(600) << 601L << false << "30分钟";
        QTest::newRow("1 day") << "alice" << qint64(86400) << 3600L << true << "1天";
        QTest::newRow("90 minutes matches no row") << "alice" << qint64(5400) << 60L << true << "30分钟";
        // Names of 16 and 32 ASCII characters and 16 Chinese characters (48 UTF-8 bytes) must
        // survive the round trip; 32 is the fields' maximum length.
        QTest::newRow("16-byte name") << "abcdefghijklmnop" << qint64(21600) << 0L << true << "6小时";
        QTest::newRow("32-byte name") << "abcdefghijklmnopqrstuvwxyz012345" << qint64(600) << 0L << true << "10分钟";
        QTest::newRow("16 chinese characters")
            << "一二三四五六七八九十一二三四五六" << qint64(600) << 0L << true << "10分钟";
    }

    void showsTheStoredIdentity()
    {
        QFETCH(QString, user);
        QFETCH(qint64, validity);
        QFETCH(long, elapsed);
        QFETCH(bool, shown);
        QFETCH(QString, timeoutText);
        storeIdentity(user, QStringLiteral("密码secret"), validity);
        testsupport::identityclock::advance(elapsed);

        Page page;
        // Whatever the fields held before, a visit shows the file's identity afresh.
        page.user->setText("stale");
        page.password->setText("stale");
        page.timeout->setCurrentIndex(3);
        page.form.InitForm();
        QCOMPARE(page.user->text(), shown ? user : QString());
        QCOMPARE(page.password->text(), shown ? QStringLiteral("密码secret") : QString());
        QCOMPARE(page.timeout->currentText(), timeoutText);
    }

    void unreadableIdentityShowsEmptyFields_data()
    {
        QTest::addColumn<QByteArray>("userLine");
        QTest::addColumn<QByteArray>("timeoutLine");
        // Each row spoils only the name or the validity field; the other fields are valid
        // encrypted values.
        const QByteArray block(32, 'A');
        QTest::newRow("name field malformed") << QByteArray("u&12&ABC") << QByteArray("t&{600}");
        QTest::newRow("name field lower case") << QByteArray("u&12&") + block.toLower() << QByteArray("t&{600}");
        QTest::newRow("validity not a number") << QByteArray("u&{alice}") << QByteArray("t&{ten}");
        QTest::newRow("validity missing") << QByteArray("u&{alice}") << QByteArray();
    }

    void unreadableIdentityShowsEmptyFields()
    {
        QFETCH(QByteArray, userLine);
        QFETCH(QByteArray, timeoutLine);
        // Replaces placeholders such as {alice} with the encrypted field for that value.
        auto fill = [](QByteArray line) {
            for (const char *value : {"alice", "600", "ten"})
                line.replace(QByteArray("{") + value + "}", fieldOf(value));
            return line;
        };
        QFile file(identityPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Lines are name, password, login time at the clock's start, then validity; in the
        // "validity missing" row the last line is empty.
        file.write(fill(userLine) + "\np&" + fieldOf("secret") + "\nl&" + fieldOf(std::to_string(c_lStart)) + "\n" +
                   fill(timeoutLine) + "\n");
        file.close();

        Page page;
        page.form.InitForm();
        // Any one bad field discards the whole identity: all fields stay empty and the selector
        // keeps index 1.
        QCOMPARE(page.user->text(), QString());
        QCOMPARE(page.password->text(), QString());
        QCOMPARE(page.timeout->currentIndex(), 1);
    }

    void confirmThenRevisit()
    {
        writeOnePrinter(QStringLiteral("QV ZX-900"));
        Page page;
        page.form.InitForm();
        QCOMPARE(confirm(page, "李四", "pw", 3), QStringList({"添加成功！"}));
        // Index 3 stores 6 hours; exactly 6 hours later the identity is still shown, one second
        // more and it is gone.
        testsupport::identityclock::advance(6 * 3600);
        page.form.InitForm();
        QCOMPARE(page.user->text(), QStringLiteral("李四"));
        QCOMPARE(page.password->text(), QStringLiteral("pw"));
        QCOMPARE(page.timeout->currentText(), QStringLiteral("6小时"));
        testsupport::identityclock::advance(1);
        page.form.InitForm();
        QCOMPARE(page.user->text(), QString());
        QCOMPARE(page.timeout->currentText(), QStringLiteral("30分钟"));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestIdentityForm)
#include "tst_identityform.moc"
