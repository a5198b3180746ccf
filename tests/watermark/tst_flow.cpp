/*
 * Tests the watermark flow functions without any widget: adding, editing and removing definitions
 * in the list file, recording a definition as one printer's choice, and rendering a preview.
 * Before each test, init gives a fresh install prefix, an existing watermark directory and a list
 * holding definitions "a" then "b", so every case starts from the same two stored rows. The
 * data-driven tests compare each call's outcome (status and message) with what is then read back
 * from disk. Refused calls must leave the stored list as it was, and successful ones must return
 * the new list. Two helpers read a file with a "<missing>" marker and take a file's inode, so a
 * test can tell a rewrite from no write.
 */
#include "flows/watermarkflow.h"
#include "tests/support/printers.h"
#include "tests/support/watermarks.h"
#include "tests/support/testprefix.h"
#include "watermark/watermark.h"
#include "tests/support/greypicture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

using Water::stWatermarkInfo;

// Registering flow::Status lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(flow::Status)

using testsupport::watermarkDefinition;
using testsupport::watermarkNames;

namespace {

// The message expected after a successful choice; it is converted from UTF-8 when streamed into a
// QString column and when compared in use.
const char c_szSetDone[] = "设置成功！";

// Returns the fixed marker "<missing>" when the file cannot be opened, so a file that does not
// exist compares unequal to a file that exists but is empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns the inode of the file, or 0 when stat fails (for example when the file does not exist);
// equal ids before and after a call show the file was not replaced by a new one.
quint64 fileId(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

// The watermark flows without a window: the definitions list, the choice per printer and the preview.
class TestWatermarkFlow : public QObject
{
    Q_OBJECT

private:
    // The watermark directory under this test's fresh prefix; init recomputes it for every test
    // function and data row.
    QString m_wmDir;

private slots:
    // Runs before every test and every data row, so no list, choice or parameter file is carried
    // from one case to the next.
    void init()
    {
        m_wmDir = testsupport::freshInstallPrefix() + QStringLiteral("watermark");
        QVERIFY(QDir().mkpath(m_wmDir));
        // The order "a", "b" written here is the order the expected lists in the data tables start
        // from.
        QVERIFY(Water::WriteWatermarkInfoList({watermarkDefinition("a", "A"), watermarkDefinition("b", "B")}).ok());
    }

    void add_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        // The list init wrote; each refused row must leave exactly this on disk.
        const QStringList unchanged = {"a", "b"};
        const QString control = QString::fromUtf8("水印名称和内容不能包含换行等控制字符！");
        QTest::newRow("new") << "c"
                             << "C" << flow::Status::Ok << "" << QStringList({"a", "b", "c"});
        QTest::newRow("empty name") << ""
                                    << "C" << flow::Status::Invalid << "数据无效" << unchanged;
        QTest::newRow("empty text") << "c"
                                    << "" << flow::Status::Invalid << "数据无效" << unchanged;
        QTest::newRow("name taken") << "b"
                                    << "C" << flow::Status::Invalid << "名称重复" << unchanged;
        // If the embedded line feed were written through, "alpha=0" would become a line of its
        // own, so the flow must refuse it with the control-character message.
        QTest::newRow("line feed forging a line") << "c"
                                                  << "C\nalpha=0" << flow::Status::Invalid << control << unchanged;
        // Appending QChar(0) gives a two-character name whose second character is NUL, which
        // counts as a control character.
        QTest::newRow("NUL in the name") << QStringLiteral("c") + QChar(0) << "C" << flow::Status::Invalid << control
                                         << unchanged;
    }
    void add()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        const flow::WatermarkListResult result = flow::watermarkAdd(watermarkDefinition(name, text));
        QCOMPARE(result.outcome.status, status);
        QCOMPARE(result.outcome.message, message);
        QCOMPARE(watermarkNames(Water::ReadWatermarkInfoList()), stored);
        // The returned definitions hold the new list only on Ok; on any refusal they are empty.
        QCOMPARE(watermarkNames(result.definitions), status == flow::Status::Ok ? stored : QStringList());
    }

    void edit_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("rename") << "a"
                                << "c"
                                << "A" << flow::Status::Ok << "" << QStringList({"c", "b"});
        QTest::newRow("own name, new text") << "a"
                                            << "a"
                                            << "new" << flow::Status::Ok << "" << QStringList({"a", "b"});
        QTest::newRow("onto another's name") << "a"
                                             << "b"
                                             << "A" << flow::Status::Invalid << "名称重复" << QStringList({"a", "b"});
        // Editing a name that is not stored is a Failed outcome, not Invalid, and nothing is
        // written.
        QTest::newRow("deleted meanwhile")
            << "gone"
            << "c"
            << "C" << flow::Status::Failed << "该水印方案不存在，请刷新列表后重试！" << QStringList({"a", "b"});
        QTest::newRow("carriage return") << "a"
                                         << "a"
                                         << "x\ry" << flow::Status::Invalid << "水印名称和内容不能包含换行等控制字符！"
                                         << QStringList({"a", "b"});
    }
    void edit()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        // A hand-edited angle: fields the edit does not name keep their stored values.
        stWatermarkInfo a = watermarkDefinition("a", "A");
        a.angle = -20;
        QVERIFY(Water::WriteWatermarkInfoList({a, watermarkDefinition("b", "B")}).ok());
        // Size 50 differs from the stored size, so the checks below can tell that the edit reached
        // the file.
        const flow::WatermarkListResult result = flow::watermarkEdit(oldName, name, text, 50);
        QCOMPARE(result.outcome.status, status);
        QCOMPARE(result.outcome.message, message);
        const QList<stWatermarkInfo> read = Water::ReadWatermarkInfoList();
        QCOMPARE(watermarkNames(read), stored);
        if (status == flow::Status::Ok) {
            // Row 0 is checked because an edit keeps the definition's position: the rename row
            // expects "c" in place of "a", ahead of "b".
            QCOMPARE(read[0].text, text);
            QCOMPARE(read[0].size, 50);
            QCOMPARE(read[0].angle, -20);
        }
    }

    // Passes the stored name and text with size 72; the test expects this to count as no change,
    // so the list file must keep its inode.
    void editWithoutChangeWritesNothing()
    {
        const quint64 before = fileId(Water::ListIniPath());
        const flow::WatermarkListResult result = flow::watermarkEdit("a", "a", "A", 72);
        QVERIFY(result.ok());
        QCOMPARE(watermarkNames(result.definitions), QStringList({"a", "b"}));
        QCOMPARE(fileId(Water::ListIniPath()), before);
    }

    void remove_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        // The remove setup records "home" as choosing "b"; "a" is chosen by no printer, so
        // removing it succeeds.
        QTest::newRow("free") << "a" << QStringList({"home"}) << flow::Status::Ok << "" << QStringList({"b"});
        QTest::newRow("chosen by an installed printer")
            << "b" << QStringList({"home"}) << flow::Status::Invalid << "一台或多台打印机正在使用该水印方案，无法删除"
            << QStringList({"a", "b"});
        // The only printer choosing "b" is "home", and the installed list names just "lab", so the
        // choice does not block the removal.
        QTest::newRow("chosen only by a removed printer")
            << "b" << QStringList({"lab"}) << flow::Status::Ok << "" << QStringList({"a"});
        QTest::newRow("no such definition") << "zzz" << QStringList() << flow::Status::Failed
                                            << "该水印方案不存在，请刷新列表后重试！" << QStringList({"a", "b"});
    }
    void remove()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, installed);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        // Every row starts with "home" recorded as choosing "b".
        QVERIFY(Water::WriteWatermarkSelect(QStringLiteral("home"), watermarkDefinition("b", "B")).ok());
        // installed lists the printer names whose choices are counted when deciding whether a
        // definition is in use.
        const flow::WatermarkListResult result = flow::watermarkRemove(name, installed);
        QCOMPARE(result.outcome.status, status);
        QCOMPARE(result.outcome.message, message);
        QCOMPARE(watermarkNames(Water::ReadWatermarkInfoList()), stored);
    }

    // Removing both definitions deletes the list file itself, and listing still succeeds when the
    // file is absent.
    void removingTheLastDefinitionRemovesTheFile()
    {
        QVERIFY(flow::watermarkRemove("a", {}).ok());
        const flow::WatermarkListResult result = flow::watermarkRemove("b", {});
        QVERIFY(result.ok());
        QVERIFY(result.definitions.isEmpty());
        QVERIFY(!QFile::exists(Water::ListIniPath()));
        QVERIFY(flow::watermarkList().ok());
    }

    void use_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("handEdited"); // replaces list.ini when set
        QTest::addColumn<flow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("textLine"); // of home_wm.dat, empty: no file
        // "Other 9" is a model outside the catalogue, so choosing "a" writes the parameter file,
        // whose first line carries the text.
        QTest::newRow("definition") << "Other 9"
                                    << "a" << QByteArray() << flow::Status::Ok << c_szSetDone << QByteArray("text=A");
        // An empty name means no watermark: the outcome is Ok but no parameter file is written.
        QTest::newRow("no watermark") << "Other 9"
                                      << "" << QByteArray() << flow::Status::Ok << c_szSetDone << QByteArray();
        QTest::newRow("catalogue model") << "QV TQ-101"
                                         << "a" << QByteArray() << flow::Status::Unsupported << "不支持该打印机型号！"
                                         << QByteArray();
        QTest::newRow("no such definition")
            << "Other 9"
            << "zzz" << QByteArray() << flow::Status::Failed << "该水印方案不存在，请刷新列表后重试！" << QByteArray();
        // The settings class escapes a line feed in list.ini; read back, it must not reach the parameter file.
        QTest::newRow("line feed from a hand-edited list")
            << "Other 9"
            << "x" << QByteArray("[1]\nname=x\ntext=X\\nalpha=0\n") << flow::Status::Invalid
            << "水印名称和内容不能包含换行等控制字符！" << QByteArray();
    }
    void use()
    {
        QFETCH(QString, model);
        QFETCH(QString, name);
        QFETCH(QByteArray, handEdited);
        QFETCH(flow::Status, status);
        QFETCH(QString, message);
        QFETCH(QByteArray, textLine);
        // A set handEdited value truncates and overwrites the list that init wrote.
        if (!handEdited.isEmpty()) {
            QFile list(Water::ListIniPath());
            QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
            list.write(handEdited);
        }
        const flow::Outcome outcome = flow::watermarkUse(testsupport::usbPrinter("home", model), name);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.message, message);
        // A failed choice must never carry the success message.
        if (!outcome.ok())
            QVERIFY(outcome.message != QString::fromUtf8(c_szSetDone));
        const QByteArray dat = readAll(m_wmDir + "/home_wm.dat");
        // A missing file reads as "<missing>", so an empty textLine column checks that no
        // parameter file exists.
        QCOMPARE(dat.split('\n').first(), textLine.isEmpty() ? QByteArray("<missing>") : textLine);
        // The choice is recorded only with the parameter file.
        QCOMPARE(QFile::exists(Water::PrinterCfgIniPath()), outcome.ok());
        const flow::WatermarkChoiceResult choice = flow::watermarkChoice("home");
        QVERIFY(choice.ok());
        // The recorded choice is the requested name after success, including the empty name for no
        // watermark, and empty after any failure.
        QCOMPARE(choice.definitionName, outcome.ok() ? name : QString());
    }

    // A printer name too long for a file name: nothing is written and the failure is said, naming the file.
    void nameTooLongIsAFailure()
    {
        // 300 characters is longer than the usual 255-byte limit for one file name, so creating
        // the parameter file fails.
        const QString name(300, QLatin1Char('p'));
        const flow::Outcome outcome = flow::watermarkUse(testsupport::usbPrinter(name, "Other 9"), "a");
        QCOMPARE(outcome.status, flow::Status::Failed);
        // The message names the full path, directory plus printer name plus "_wm.dat".
        QCOMPARE(outcome.message, QString::fromUtf8("文件读写失败（文件名过长）：%1/%2_wm.dat").arg(m_wmDir, name));
        QVERIFY(!QFile::exists(Water::PrinterCfgIniPath()));
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // also fail this check.
        QCOMPARE(QDir(m_wmDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"list.ini"});
    }

    void preview()
    {
        // The third argument gives size 200, and the picture is requested at 105 by 149.
        const Water::GreyPicture picture =
            flow::watermarkPreview(watermarkDefinition("a", QString::fromUtf8("机密"), 200), 105, 149);
        QCOMPARE(QSize(picture.width, picture.height), QSize(105, 149));
        bool inked = false;
        const QImage grey = testsupport::imageOf(picture);
        // Both loops stop at the first pixel darker than grey 250, which is enough to show that
        // text was drawn.
        for (int y = 0; y < grey.height() && !inked; ++y) {
            for (int x = 0; x < grey.width() && !inked; ++x)
                inked = qGray(grey.pixel(x, y)) < 250;
        }
        QVERIFY(inked);
        // A definition with empty text gives a null picture instead of a blank one.
        QVERIFY(flow::watermarkPreview(watermarkDefinition("a", QString()), 105, 149).isNull());
    }
};

// A GUI-less main is enough, since the flow uses no widgets.
QTEST_GUILESS_MAIN(TestWatermarkFlow)
#include "tst_flow.moc"
