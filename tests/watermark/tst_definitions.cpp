/*
 * Tests the watermark store: the definitions list in list.ini, the per-printer choice in
 * printer_cfg.ini under a Printer group, and a <printer>_wm.dat file of key=value lines holding
 * the chosen definition converted for the renderer. Before each test, init creates a fresh install
 * prefix with an empty watermark directory in m_wmDir. Writers return a zorvex::FileError, and
 * readers fill one through an optional pointer; its kind tells Missing, Untrusted, TooLarge or
 * None. The tests compare the files byte for byte with QSettings' own output and check their
 * modes, the refusal of others-writable, oversized and serialised content, and that no stray files
 * are left behind.
 */
#include "watermark/watermark.h"
#include "watermark/watermarkinfo.h"
#include "tests/support/watermarks.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Water::stWatermarkInfo;

using testsupport::watermarkDefinition;
using testsupport::watermarkNames;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Unlike the identity test's helper, this one returns an empty array when the file is missing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QVERIFY only returns from this helper, so the calling test continues after a failed open.
    file.write(bytes);
}

// The settings class as the program uses it for these files: INI, UTF-8 (always so in Qt 6).
void useUtf8(QSettings &settings)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings.setIniCodec("UTF-8");
#else
    Q_UNUSED(settings);
#endif
}

// The value of one "key=value" line of a parameter file.
QByteArray datValue(const QByteArray &dat, const QByteArray &key)
{
    // Returns the first line whose text starts with key and '=', so "size" never matches a
    // "sizex=" line; an absent key yields the "<missing>" marker.
    for (const QByteArray &line : dat.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QByteArray("<missing>");
}

} // namespace

// Watermark definitions (list.ini) and the per-printer choice (printer_cfg.ini with the parameter files).
class TestDefinitions : public QObject
{
    Q_OBJECT

private:
    // Set by init for each test; it is the watermark directory under that test's install prefix.
    QString m_wmDir;

private slots:
    void init()
    {
        // The prefix is fresh for every test, so files from earlier tests never show up in
        // directory listings.
        m_wmDir = testsupport::freshInstallPrefix() + QStringLiteral("watermark");
        QVERIFY(QDir().mkpath(m_wmDir));
    }

    void defaults()
    {
        stWatermarkInfo info;
        info.name = QStringLiteral("x");
        info.pos = 9;
        // GetInitInfo resets every field, clearing name and text and setting pos back to 0, rather
        // than filling in only the empty ones.
        Water::GetInitInfo(info);
        QVERIFY(info.name.isEmpty() && info.text.isEmpty());
        QCOMPARE(info.font, QString::fromUtf8("宋体"));
        QCOMPARE(info.form, QString::fromUtf8("常规"));
        QCOMPARE(info.size, 72);
        QCOMPARE(info.density, 10);
        QCOMPARE(info.angle, 45);
        QCOMPARE(info.pos, 0);
    }

    void roundTripWithChineseText()
    {
        // The text holds '=', ';' and spaces, which must survive INI quoting.
        stWatermarkInfo a =
            watermarkDefinition(QString::fromUtf8("机密文件"), QString::fromUtf8("机密 = 内部; 资料"), 30);
        a.font = QStringLiteral("Noto Sans");
        a.form = QString::fromUtf8("粗体");
        a.density = 0;
        a.angle = -90;
        a.pos = 3;
        const stWatermarkInfo b = watermarkDefinition(QStringLiteral("draft"), QStringLiteral("DRAFT"));
        Water::WriteWatermarkInfoList({a, b});

        // UTF-8 text on disk, under groups numbered from 1.
        const QByteArray raw = readAll(Water::ListIniPath());
        QVERIFY(raw.contains("[1]") && raw.contains("[2]"));
        QVERIFY(raw.contains(QString::fromUtf8("机密文件").toUtf8()));

        const QList<stWatermarkInfo> read = Water::ReadWatermarkInfoList();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].name, a.name);
        QCOMPARE(read[0].text, a.text);
        QCOMPARE(read[0].font, a.font);
        QCOMPARE(read[0].form, a.form);
        QCOMPARE(read[0].size, 30);
        QCOMPARE(read[0].density, 0);
        QCOMPARE(read[0].angle, -90);
        QCOMPARE(read[0].pos, 3);
        QCOMPARE(read[1].name, QStringLiteral("draft"));
    }

    void twelveGroupsReadInTextOrderAndRenumber()
    {
        QList<stWatermarkInfo> list;
        for (int i = 1; i <= 12; ++i)
            list << watermarkDefinition(QStringLiteral("n%1").arg(i), QStringLiteral("t%1").arg(i));
        Water::WriteWatermarkInfoList(list);

        const QList<stWatermarkInfo> read = Water::ReadWatermarkInfoList();
        // Groups come back sorted as text, so "10" to "12" come before "2".
        const QStringList order = {"n1", "n10", "n11", "n12", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
        QCOMPARE(watermarkNames(read), order);

        // Writing the list as read renumbers the groups from 1 in that order, so group 2 holds n10
        // and group 12 holds n9.
        Water::WriteWatermarkInfoList(read);
        QSettings settings(Water::ListIniPath(), QSettings::IniFormat);
        useUtf8(settings);
        QCOMPARE(settings.value("2/name").toString(), QStringLiteral("n10"));
        QCOMPARE(settings.value("5/name").toString(), QStringLiteral("n2"));
        QCOMPARE(settings.value("12/name").toString(), QStringLiteral("n9"));
    }

    void readingHandEditedFiles()
    {
        writeFile(Water::ListIniPath(), "[7]\nname=seven\ntext=T7\nsize=abc\nangle=-30\n"
                                        "[3]\nname=no text\n"
                                        "[4]\ntext=no name\n"
                                        "[5]\nname=\ntext=empty name\n"
                                        "[x]\nname=ex\ntext=TX\ndensity=55\nfont=Mono\n");
        const QList<stWatermarkInfo> read = Water::ReadWatermarkInfoList();
        // Groups 3, 4 and 5 are left out because name or text is missing or empty; the non-numeric
        // group [x] is kept and sorts after [7].
        QCOMPARE(watermarkNames(read), QStringList({"seven", "ex"}));
        QCOMPARE(read[0].size, 0); // not a number
        QCOMPARE(read[0].angle, -30);
        QCOMPARE(read[0].density, 10); // missing: default
        QCOMPARE(read[0].font, QString::fromUtf8("宋体"));
        QCOMPARE(read[1].density, 55);
        QCOMPARE(read[1].font, QStringLiteral("Mono"));
        // A missing size falls back to the default 72, while the unparsable "abc" above read as 0.
        QCOMPARE(read[1].size, 72);
    }

    void emptyListRemovesTheFile()
    {
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "b")});
        QVERIFY(QFile::exists(Water::ListIniPath()));
        // Writing an empty list deletes the file instead of leaving an empty one.
        Water::WriteWatermarkInfoList({});
        QVERIFY(!QFile::exists(Water::ListIniPath()));
        QVERIFY(Water::ReadWatermarkInfoList().isEmpty());
    }

    void nothingIsWrittenWithoutTheDirectory()
    {
        QVERIFY(QDir(m_wmDir).removeRecursively());
        // Every writer reports Missing and none of them creates the directory.
        QCOMPARE(Water::WriteWatermarkInfoList({watermarkDefinition("a", "b")}).kind, zorvex::FileError::Missing);
        QCOMPARE(Water::WriteWatermarkInfoList({}).kind, zorvex::FileError::Missing);
        QCOMPARE(Water::WriteWatermarkSelect(QStringLiteral("office"), watermarkDefinition("a", "b")).kind,
                 zorvex::FileError::Missing);
        QVERIFY(!QFileInfo::exists(m_wmDir));
        zorvex::FileError error;
        QVERIFY(Water::ReadWatermarkInfoList(&error).isEmpty());
        QCOMPARE(error.kind, zorvex::FileError::Missing);
        // ReadWatermarkSelect reports a missing directory through the error and returns an empty
        // name.
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("office"), &error), QString());
        QCOMPARE(error.kind, zorvex::FileError::Missing);

        // Without files, nothing stored is no failure for a reader.
        QVERIFY(QDir().mkpath(m_wmDir));
        QVERIFY(Water::ReadWatermarkInfoList(&error).isEmpty());
        QVERIFY(error.ok());
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("office"), &error), QString());
        QVERIFY(error.ok());
    }

    // The files keep the settings class's own format: what it writes to a file of its own, byte for byte.
    void filesAreTheSettingsClassFormat()
    {
        QList<stWatermarkInfo> list;
        list << watermarkDefinition(QString::fromUtf8("机密 = [内部]"), QString::fromUtf8("a;b,c \"q\" % é"), 30)
             << watermarkDefinition(QStringLiteral("two"), QStringLiteral("T"));
        QVERIFY(Water::WriteWatermarkInfoList(list).ok());
        // A printer name containing '/' becomes part of a file name and is refused with some error
        // kind.
        QVERIFY(Water::WriteWatermarkSelect(QString::fromUtf8("办公室 1/2"), list[0]).kind != zorvex::FileError::None);
        QVERIFY(Water::WriteWatermarkSelect(QString::fromUtf8("办公室 = A"), list[0]).ok());
        // Choosing an empty definition stores the printer with an empty value and writes no
        // parameter file.
        QVERIFY(Water::WriteWatermarkSelect(QStringLiteral("lab"), stWatermarkInfo()).ok());

        QTemporaryDir own;
        {
            // The enclosing block destroys both QSettings objects, which flushes them to disk
            // before the byte comparison below.
            QSettings expected(own.filePath("list.ini"), QSettings::IniFormat);
            useUtf8(expected);
            for (int i = 0; i < list.size(); ++i) {
                expected.beginGroup(QString::number(i + 1));
                expected.setValue("name", list[i].name);
                expected.setValue("text", list[i].text);
                expected.setValue("font", list[i].font);
                expected.setValue("form", list[i].form);
                expected.setValue("size", list[i].size);
                expected.setValue("density", list[i].density);
                expected.setValue("angle", list[i].angle);
                expected.setValue("pos", list[i].pos);
                expected.endGroup();
            }
            QSettings choices(own.filePath("printer_cfg.ini"), QSettings::IniFormat);
            useUtf8(choices);
            choices.beginGroup("Printer");
            choices.setValue(QString::fromUtf8("办公室 = A"), list[0].name);
            choices.setValue("lab", QString());
            choices.endGroup();
        }
        QCOMPARE(readAll(Water::ListIniPath()), readAll(own.filePath("list.ini")));
        QCOMPARE(readAll(Water::PrinterCfgIniPath()), readAll(own.filePath("printer_cfg.ini")));
        QCOMPARE(Water::ReadWatermarkInfoList().first().text, list[0].text);

        // Mode 0644 whatever the umask, and nothing else left in the shared directory (no lock or new files).
        const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                            QFile::ReadGroup | QFile::ReadOther;
        QCOMPARE(QFile::permissions(Water::ListIniPath()), readable);
        QCOMPARE(QFile::permissions(Water::PrinterCfgIniPath()), readable);
        // Only "办公室 = A" has a parameter file: "lab" chose nothing, and the refused name wrote
        // nothing.
        QCOMPARE(QFile::permissions(m_wmDir + QString::fromUtf8("/办公室 = A_wm.dat")), readable);
        QCOMPARE(QDir(m_wmDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"list.ini", "printer_cfg.ini", QString::fromUtf8("办公室 = A_wm.dat")}));
    }

    // A file that cannot be trusted reads as nothing, with the reason, and is never replaced by a file that lost
    // what it held: the choice file keeps every printer's choice or is not written at all.
    void refusedFilesAreReportedAndKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("list.ini") << "list.ini";
        QTest::newRow("printer_cfg.ini") << "printer_cfg.ini";
    }
    void refusedFilesAreReportedAndKept()
    {
        QFETCH(QString, file);
        Water::WriteWatermarkInfoList({watermarkDefinition("a", "A")});
        QVERIFY(Water::WriteWatermarkSelect(QStringLiteral("lab"), watermarkDefinition("a", "A")).ok());
        const QString path = m_wmDir + '/' + file;
        const QByteArray kept = readAll(path);
        // Making the file writable by others is what gets it refused on the next read.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther));

        zorvex::FileError error;
        if (file == "list.ini") {
            QVERIFY(Water::ReadWatermarkInfoList(&error).isEmpty());
            QCOMPARE(error.kind, zorvex::FileError::Untrusted);
        } else {
            QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("lab"), &error), QString());
            QCOMPARE(error.kind, zorvex::FileError::Untrusted);
            // When the choice file is refused, the name counts as in use.
            QVERIFY(Water::IsWatermarkInUse(QStringLiteral("b"), {"lab"}, &error)); // unknown: not free
            QCOMPARE(error.kind, zorvex::FileError::Untrusted);
            // The choice is not applied at all: neither the parameter file nor the choice file changes.
            const QByteArray dat = readAll(m_wmDir + "/lab_wm.dat");
            // Writing a choice while the choice file is refused changes neither file.
            QCOMPARE(Water::WriteWatermarkSelect(QStringLiteral("lab"), watermarkDefinition("b", "B")).kind,
                     zorvex::FileError::Untrusted);
            QCOMPARE(readAll(m_wmDir + "/lab_wm.dat"), dat);
        }
        // In both cases the refused file keeps its bytes unchanged.
        QCOMPARE(readAll(path), kept);
    }

    void oversizedFileIsRefused()
    {
        // A file of just over 2 MiB is refused with TooLarge instead of being parsed.
        writeFile(Water::ListIniPath(), "[1]\nname=a\ntext=" + QByteArray(2 * 1024 * 1024, 'x') + "\n");
        zorvex::FileError error;
        QVERIFY(Water::ReadWatermarkInfoList(&error).isEmpty());
        QCOMPARE(error.kind, zorvex::FileError::TooLarge);
    }

    void choiceAppliesRangesToTheRenderer_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("density");
        QTest::addColumn<QByteArray>("datSize");
        QTest::addColumn<QByteArray>("datAngle");
        QTest::addColumn<QByteArray>("datAlpha");
        // Sizes 6 to 300 are written doubled (6 to 12, 300 to 600); any other size, including
        // 2000000000, whose double would overflow int, writes 72. Angles from -90 to 90 pass
        // unchanged and 91 gives 45. Density 0 to 100 is written as alpha, and anything outside
        // gives 50.
        QTest::newRow("defaults") << 72 << 45 << 10 << QByteArray("144") << QByteArray("45") << QByteArray("10");
        QTest::newRow("size 3 too small") << 3 << 0 << 0 << QByteArray("72") << QByteArray("0") << QByteArray("0");
        QTest::newRow("size 6 smallest") << 6 << 0 << 0 << QByteArray("12") << QByteArray("0") << QByteArray("0");
        QTest::newRow("size 288") << 288 << 0 << 0 << QByteArray("576") << QByteArray("0") << QByteArray("0");
        QTest::newRow("size 300 largest") << 300 << 0 << 0 << QByteArray("600") << QByteArray("0") << QByteArray("0");
        QTest::newRow("size 301 too large") << 301 << 0 << 0 << QByteArray("72") << QByteArray("0") << QByteArray("0");
        QTest::newRow("size overflowing twice")
            << 2000000000 << 0 << 0 << QByteArray("72") << QByteArray("0") << QByteArray("0");
        QTest::newRow("angle -90") << 72 << -90 << 100 << QByteArray("144") << QByteArray("-90") << QByteArray("100");
        QTest::newRow("angle 90") << 72 << 90 << 0 << QByteArray("144") << QByteArray("90") << QByteArray("0");
        QTest::newRow("angle 91") << 72 << 91 << 0 << QByteArray("144") << QByteArray("45") << QByteArray("0");
        QTest::newRow("density 101") << 72 << 0 << 101 << QByteArray("144") << QByteArray("0") << QByteArray("50");
        QTest::newRow("density -1") << 72 << 0 << -1 << QByteArray("144") << QByteArray("0") << QByteArray("50");
    }
    void choiceAppliesRangesToTheRenderer()
    {
        QFETCH(int, size);
        QFETCH(int, angle);
        QFETCH(int, density);
        QFETCH(QByteArray, datSize);
        QFETCH(QByteArray, datAngle);
        QFETCH(QByteArray, datAlpha);
        stWatermarkInfo info = watermarkDefinition(QStringLiteral("def"), QString::fromUtf8("机密"), size);
        info.angle = angle;
        info.density = density;
        // The result is ignored here; the checks read the parameter file directly.
        Water::WriteWatermarkSelect(QString::fromUtf8("办公室"), info);

        const QByteArray dat = readAll(m_wmDir + QString::fromUtf8("/办公室_wm.dat"));
        QCOMPARE(datValue(dat, "text"), QString::fromUtf8("机密").toUtf8());
        // The font is stored as the path GetFontPath gives for the font name, not as the name
        // itself.
        QCOMPARE(datValue(dat, "font"), Water::GetFontPath(info.font).toUtf8());
        QCOMPARE(datValue(dat, "size"), datSize);
        QCOMPARE(datValue(dat, "angle"), datAngle);
        QCOMPARE(datValue(dat, "alpha"), datAlpha);
        QCOMPARE(Water::ReadWatermarkSelect(QString::fromUtf8("办公室")), QStringLiteral("def"));
    }

    void noWatermarkChoiceRemovesTheParameterFile()
    {
        Water::WriteWatermarkSelect(QStringLiteral("office"), watermarkDefinition("def", "T"));
        QVERIFY(QFile::exists(m_wmDir + "/office_wm.dat"));
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("office")), QStringLiteral("def"));

        // Choosing no watermark deletes the parameter file but keeps the printer's key, with an
        // empty value.
        Water::WriteWatermarkSelect(QStringLiteral("office"), stWatermarkInfo());
        QVERIFY(!QFile::exists(m_wmDir + "/office_wm.dat"));
        QSettings settings(Water::PrinterCfgIniPath(), QSettings::IniFormat);
        useUtf8(settings);
        QVERIFY(settings.contains(QStringLiteral("Printer/office")));
        QCOMPARE(settings.value(QStringLiteral("Printer/office")).toString(), QString());
        // An unknown printer reads as an empty name.
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("unknown")), QString());
    }

    void unsafePrinterNamesWriteNoParameterFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent path") << QStringLiteral("../x");
        QTest::newRow("dot dot") << QStringLiteral("..");
        // A name with an embedded NUL byte is treated like the path names and writes no parameter
        // file.
        QTest::newRow("NUL inside") << QStringLiteral("office") + QChar(0) + QStringLiteral("x");
    }
    void unsafePrinterNamesWriteNoParameterFile()
    {
        QFETCH(QString, name);
        Water::WriteWatermarkSelect(QStringLiteral("office"), watermarkDefinition("mine", "keep"));
        const QByteArray office = readAll(m_wmDir + "/office_wm.dat");

        Water::WriteWatermarkSelect(name, watermarkDefinition("def", "T"));
        QStringList files;
        // The scan covers the whole prefix, the parent of m_wmDir, so a file written outside the
        // directory through "../x" would also show up.
        QDirIterator it(QFileInfo(m_wmDir).path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QFileInfo(it.next()).fileName();
        files.sort();
        QCOMPARE(files, QStringList({"office_wm.dat", "printer_cfg.ini"}));
        // The other printer's parameter file stays byte-for-byte unchanged.
        QCOMPARE(readAll(m_wmDir + "/office_wm.dat"), office);
    }

    // Every character a user typed survives a save: in list.ini, in the choice file (as a key and a value) and in
    // the printer's parameter file, as UTF-8, byte for byte.
    void everyCharacterSurvivesASave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("emoji") << QString::fromUtf8("n_😀");
        // The rows cover characters beyond the Basic Multilingual Plane (surrogate pairs in
        // QString), combining marks and right-to-left text.
        QTest::newRow("CJK extension B") << QString::fromUtf8("𠀀𠮷 机密");
        QTest::newRow("combining marks") << QString::fromUtf8("Cafe\u0301 n\u0303");
        QTest::newRow("right to left") << QString::fromUtf8("סודי سري");
    }
    void everyCharacterSurvivesASave()
    {
        QFETCH(QString, name);
        const stWatermarkInfo info = watermarkDefinition(name, name + QStringLiteral(" text"));
        QVERIFY(Water::WriteWatermarkInfoList({info, watermarkDefinition("b", "B")}).ok());
        // The name is stored as raw UTF-8 followed by a line feed, not escaped.
        QVERIFY(readAll(Water::ListIniPath()).contains("name=" + name.toUtf8() + '\n'));
        const QList<stWatermarkInfo> read = Water::ReadWatermarkInfoList();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].name, name);
        QCOMPARE(read[0].text, info.text);

        const QString printer = name + QStringLiteral("-printer");
        QVERIFY(Water::WriteWatermarkSelect(printer, read[0]).ok());
        QCOMPARE(Water::ReadWatermarkSelect(printer), name);
        QCOMPARE(datValue(readAll(m_wmDir + '/' + printer + QStringLiteral("_wm.dat")), "text"), info.text.toUtf8());
        // A second save of the list keeps it too.
        QVERIFY(Water::WriteWatermarkInfoList(read).ok());
        QCOMPARE(Water::ReadWatermarkInfoList().first().name, name);
    }

    // A definition holding a serialised value (the nested variant list that overflowed the settings class's
    // stack) is left out and counted; the others read, and the next write replaces the file without it.
    void serialisedValuesAreLeftOut()
    {
        // The value, built to over a million bytes, is a repeated serialised variant header inside
        // @Variant(...).
        QByteArray nested = "@Variant(";
        while (nested.size() < 1000 * 1000)
            nested += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1";
        writeFile(Water::ListIniPath(), "[1]\nname=" + nested + ")\ntext=T\n[2]\nname=kept\ntext=K\n");
        // "lab" holds a serialised @ByteArray value and reads as empty, while the plain "office"
        // value reads normally.
        writeFile(Water::PrinterCfgIniPath(), "[Printer]\nlab=@ByteArray(kept)\noffice=kept\n");
        zorvex::FileError error;
        int refused = 0;
        // The left-out definition is counted in refused without setting an error.
        QCOMPARE(watermarkNames(Water::ReadWatermarkInfoList(&error, &refused)), QStringList{"kept"});
        QVERIFY(error.ok());
        QCOMPARE(refused, 1);
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("lab")), QString());
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("office")), QStringLiteral("kept"));

        // Rewriting from what was read drops the serialised group, so no '@' remains in the file.
        QVERIFY(Water::WriteWatermarkInfoList(Water::ReadWatermarkInfoList() << watermarkDefinition("new", "N")).ok());
        QCOMPARE(readAll(Water::ListIniPath()).indexOf("@"), -1);
        QVERIFY(Water::WriteWatermarkSelect(QStringLiteral("lab"), watermarkDefinition("new", "N")).ok());
        // Saving a choice for "lab" replaces the serialised value in place and keeps "office".
        QCOMPARE(readAll(Water::PrinterCfgIniPath()), QByteArray("[Printer]\nlab=new\noffice=kept\n"));
    }

    // The files are parsed from the bytes read: nothing is copied into the temporary directory, whoever may
    // write there.
    void noTemporaryCopy()
    {
        QTemporaryDir tmp;
        const QByteArray saved = qgetenv("TMPDIR");
        // TMPDIR points at an empty temporary directory, so any temporary copy would land there.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        QVERIFY(Water::WriteWatermarkInfoList({watermarkDefinition("a", "A")}).ok());
        QVERIFY(Water::WriteWatermarkSelect(QStringLiteral("lab"), watermarkDefinition("a", "A")).ok());
        QCOMPARE(Water::ReadWatermarkInfoList().size(), 1);
        QCOMPARE(Water::ReadWatermarkSelect(QStringLiteral("lab")), QStringLiteral("a"));
        // TMPDIR is restored before the final check, so a failure there cannot leave it redirected
        // for later tests.
        if (saved.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void inUseCountsInstalledPrintersOnly()
    {
        Water::WriteWatermarkSelect(QStringLiteral("gone"), watermarkDefinition("old", "T"));
        Water::WriteWatermarkSelect(QStringLiteral("office"), watermarkDefinition("Mine", "T"));
        const QStringList installed = {"office", "lab"};
        // Only printers in the installed list count: "old" is chosen only by "gone", so it is in
        // use only when "gone" is listed.
        QVERIFY(Water::IsWatermarkInUse(QStringLiteral("Mine"), installed));
        QVERIFY(!Water::IsWatermarkInUse(QStringLiteral("mine"), installed)); // case-sensitive
        QVERIFY(!Water::IsWatermarkInUse(QStringLiteral("old"), installed));
        QVERIFY(Water::IsWatermarkInUse(QStringLiteral("old"), {"gone"}));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestDefinitions)
#include "tst_definitions.moc"
