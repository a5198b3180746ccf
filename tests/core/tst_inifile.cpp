#include "core/inifile.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using zorvex::IniFile;

namespace {

using Ops = QList<QPair<QString, QString>>; // setValue calls, in order

std::unique_ptr<QSettings> settingsOn(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings->setIniCodec("UTF-8");
#endif
    return settings;
}

// The bytes the settings class makes of a file holding before, after the calls.
QByteArray settingsClassWrites(const QByteArray &before, const Ops &ops)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QFile file(path);
    if (!before.isEmpty() && (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size()))
        return "<cannot write>";
    file.close();
    {
        auto settings = settingsOn(path);
        for (const auto &op : ops)
            settings->setValue(op.first, op.second);
    }
    QFile written(path);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<cannot read>");
}

} // namespace

// The reader and writer of the INI files under the prefix, against the settings class they stand in for.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Every value the settings class reads from a file, read the same.
    void readsWhatTheSettingsClassReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray("[g]\nk=v\nn=12\n");
        QTest::newRow("quoted separators") << QByteArray("[g]\nk=\"a;b,c=d\"\nq=\" padded \"\n");
        QTest::newRow("escapes") << QByteArray("[g]\nk=a\\tb\\x41\\101\\\"q\\\"\\\\ \\n\\r\\0end\nh=\\x4e2d\\x6587\n");
        QTest::newRow("spaces around") << QByteArray("[g]\n  k  =   v w   \nt=\tx\t\n");
        QTest::newRow("comments") << QByteArray("; top\n[g]\nk=v ; trailing\n;x=1\n  ; indented\nz=\"a;b\"\n");
        QTest::newRow("continued line") << QByteArray("[g]\nk=a\\\nb\nm=\"x\ny\"\n");
        QTest::newRow("general groups") << QByteArray("top=1\n[General]\nx=2\n[%General]\ny=3\n[general]\nz=4\n");
        QTest::newRow("later key wins") << QByteArray("[g]\nk=1\nk=2\n[h]\nk=3\n[g]\nk=4\n");
        QTest::newRow("CRLF") << QByteArray("[g]\r\nk=v\r\nm=w\r\n");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[g]\nk=v\n");
        QTest::newRow("escaped keys") << QByteArray("[Printer]\n%U529E%U516C%20A=x\na\\b=y\n%3D=eq\n%zz=bad\n");
        QTest::newRow("UTF-8 text") << QByteArray("[1]\nname=\xE6\x9C\xBA\xE5\xAF\x86\ntext=a \xE2\x80\x8F b\n");
        QTest::newRow("at signs") << QByteArray("[g]\na=@@x\nb=@String(in)\nc=@Variant(\nd=@\n");
        QTest::newRow("no equals sign") << QByteArray("[g]\njunk\nk=v\n[broken\nm=w\n");
        QTest::newRow("group with slash") << QByteArray("[a\\b]\nk=v\n[a]\nj=w\n");
        QTest::newRow("printer list") << QByteArray(
            "[Main]\nCount=2\n\n[printer_0]\nName=TQ-101\n"
            "URI=usb://Zorvex/TQ-101?serial=A1&interface=1\n"
            "ConnectType=1\n[printer_1]\nName=Net\nURI=socket://10.0.0.2:9100\n");
    }
    void readsWhatTheSettingsClassReads()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto settings = settingsOn(path);
        const IniFile ini = IniFile::parse(bytes);
        QCOMPARE(ini.childGroups(), settings->childGroups());
        QStringList keys = settings->allKeys();
        keys.sort();
        QCOMPARE(ini.keys(), keys);
        for (const QString &key : settings->allKeys())
            QCOMPARE(ini.value(key), settings->value(key).toString());
    }

    // The bytes written are the settings class's, for a new file and on top of one it wrote or a person edited.
    void writesWhatTheSettingsClassWrites_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Ops>("ops");
        Ops list;
        for (int i = 1; i <= 12; ++i) {
            list << qMakePair(QStringLiteral("%1/name").arg(i), QStringLiteral("n%1").arg(i))
                 << qMakePair(QStringLiteral("%1/text").arg(i), QStringLiteral("t%1").arg(i))
                 << qMakePair(QStringLiteral("%1/size").arg(i), QStringLiteral("72"));
        }
        QTest::newRow("twelve groups") << QByteArray() << list;
        QTest::newRow("special values") << QByteArray()
                                        << Ops{{"g/lead", " x"},
                                               {"g/trail", "x "},
                                               {"g/semi", "a;b"},
                                               {"g/comma", "a,b"},
                                               {"g/eq", "a=b"},
                                               {"g/quote", "say \"hi\""},
                                               {"g/back", "a\\b"},
                                               {"g/tab", "a\tb"},
                                               {"g/nl", "a\nb\r"},
                                               {"g/esc", "\x1b]0;t\a"},
                                               {"g/at", "@home"},
                                               {"g/nul", QString("a") + QChar(0) + "1"},
                                               {"g/hexafter", "\x01"
                                                              "0a"},
                                               {"g/cjk", QString::fromUtf8("机密 文件")},
                                               {"g/empty", ""},
                                               {"g/del", "a\x7f"
                                                         "b"},
                                               {"g/latin", QString::fromUtf8("é ß ÿ")}};
        QTest::newRow("special keys") << QByteArray()
                                      << Ops{{QString::fromUtf8("Printer/办公室 = A"), "x"},
                                             {"Printer/a%b", "y"},
                                             {"Printer/Lab$(id>x)", "z"},
                                             {"Printer/dot.dash-under_", "w"},
                                             {QString::fromUtf8("Printer/é;[]"), "v"}};
        QTest::newRow("groups named general") << QByteArray() << Ops{{"top", "1"}, {"General/x", "2"}};
        QTest::newRow("choice in a kept file")
            << QByteArray("[Other]\nkeep=1\nlist=a, b\n\n[Printer]\nold=gone\nzeta=1\n")
            << Ops{{"Printer/new", "def"}, {"Printer/old", ""}, {"Added/k", "v"}};
        QTest::newRow("hand-edited file")
            << QByteArray("; note\r\n[Printer]\r\n  lab = \"a b\" \r\n[x]\nk=\\x41\n") << Ops{{"Printer/office", "d"}};
    }
    void writesWhatTheSettingsClassWrites()
    {
        QFETCH(QByteArray, before);
        QFETCH(Ops, ops);
        IniFile ini = IniFile::parse(before);
        for (const auto &op : ops)
            ini.setValue(op.first, op.second);
        const QByteArray written = ini.toBytes();
        QCOMPARE(written, settingsClassWrites(before, ops));
        // And what is written reads back as set.
        const IniFile again = IniFile::parse(written);
        for (const auto &op : ops)
            QCOMPARE(again.value(op.first, QStringLiteral("<missing>")), op.second);
    }

    // Every character a user can type survives a save, as UTF-8 (the settings class's codec, used one UTF-16 unit
    // at a time, lost those outside the Basic Multilingual Plane). In keys they take the class's %U escapes.
    void everyCharacterSurvives_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("emoji") << QString::fromUtf8("n_😀");
        QTest::newRow("emoji sequence") << QString::fromUtf8("👩‍💻 ok 🇨🇳");
        QTest::newRow("CJK extension B") << QString::fromUtf8("𠀀𠮷𪚥");
        QTest::newRow("combining marks") << QString::fromUtf8("e\u0301 a\u0308\u0323 ग्");
        QTest::newRow("right to left") << QString::fromUtf8("שלום עולם مرحبا \u200F!");
        QTest::newRow("mathematical letters") << QString::fromUtf8("𝒜𝓑 𝟘");
    }
    void everyCharacterSurvives()
    {
        QFETCH(QString, text);
        IniFile ini;
        ini.setValue(QStringLiteral("1/name"), text);
        ini.setValue(QStringLiteral("Printer/") + text, text);
        const QByteArray bytes = ini.toBytes();
        QVERIFY2(bytes.contains("name=" + text.toUtf8() + '\n'), bytes.constData());
        const IniFile read = IniFile::parse(bytes);
        QCOMPARE(read.value(QStringLiteral("1/name")), text);
        QCOMPARE(read.value(QStringLiteral("Printer/") + text), text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        QCOMPARE(bytes, settingsClassWrites(QByteArray(), {{"1/name", text}, {"Printer/" + text, text}}));
#endif
    }

    // A serialised object is never decoded: its key reads as missing, the rest of the file reads, and the next
    // write leaves it out. The nested variant list once overflowed the stack of the settings class.
    void serialisedValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("value");
        QByteArray nested = "@Variant(";
        while (nested.size() < 1024 * 1024 - 64)
            nested += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1";
        nested += ")";
        QTest::newRow("nested variant lists, 1 MiB") << nested;
        QTest::newRow("byte array") << QByteArray("@ByteArray(abc)");
        QTest::newRow("variant") << QByteArray("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\nQFont\\0)");
        QTest::newRow("date") << QByteArray("@DateTime(\\0\\0)");
        QTest::newRow("rectangle") << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("in a list") << QByteArray("a, @Variant(\\0), b");
    }
    void serialisedValuesAreRefused()
    {
        QFETCH(QByteArray, value);
        const QByteArray bytes = "[1]\nname=" + value + "\ntext=T\n[2]\nname=ok\ntext=U\n";
        IniFile ini = IniFile::parse(bytes);
        QCOMPARE(ini.refusedKeys(), QStringList{"1/name"});
        QVERIFY(!ini.contains(QStringLiteral("1/name")));
        QCOMPARE(ini.value(QStringLiteral("1/text")), QStringLiteral("T"));
        QCOMPARE(ini.value(QStringLiteral("2/name")), QStringLiteral("ok"));
        ini.setValue(QStringLiteral("2/name"), QStringLiteral("renamed"));
        QCOMPARE(ini.toBytes(), QByteArray("[1]\ntext=T\n\n[2]\nname=renamed\ntext=U\n"));
    }

    // Files within the callers' 1 MiB cap built to make a reader slow or deep: each reads in one pass.
    void worstCasesReadInOnePass_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const int size = 1024 * 1024;
        QTest::newRow("quotes") << "[g]\nk=" + QByteArray(size, '"');
        QTest::newRow("open quote to the end") << "[g]\nk=\"" + QByteArray(size, '\n');
        QTest::newRow("escapes") << "[g]\nk=" + QByteArray("\\x").repeated(size / 2);
        QTest::newRow("long hex escape") << "[g]\nk=\\x" + QByteArray(size, 'f');
        QTest::newRow("commas") << "[g]\nk=" + QByteArray(size, ',');
        QTest::newRow("groups") << QByteArray("[a]\n").repeated(size / 4);
        QTest::newRow("keys") << "[g]\n" + QByteArray("%U12=\n").repeated(size / 6);
        QTest::newRow("comments") << QByteArray(";\n").repeated(size / 2);
        QTest::newRow("continuations") << "[g]\nk=" + QByteArray("\\\n").repeated(size / 2);
        // Found by the fuzz target: a key the settings class can never look up (it ends in '/', written as a '\'
        // that would escape the '='), and U+FEFF after an escape, which a UTF-8 reader drops as a byte order mark.
        QTest::newRow("keys with empty parts") << QByteArray("[1]\nk\\ =v\nj\\\\x=w\n[]\nz=1\n");
        QTest::newRow("U+FEFF after an escape") << QByteArray("[1]\nk=a\\t\xEF\xBB\xBF"
                                                              "b\n");
    }
    void worstCasesReadInOnePass()
    {
        QFETCH(QByteArray, bytes);
        const IniFile ini = IniFile::parse(bytes);
        // Whatever was read can be written and read back the same.
        const IniFile again = IniFile::parse(ini.toBytes());
        QCOMPARE(again.keys(), ini.keys());
        for (const QString &key : ini.keys())
            QCOMPARE(again.value(key), ini.value(key));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
