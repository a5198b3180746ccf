/*
 * Data-driven tests of two text filters. escapeControls is expected to rewrite control characters
 * as \xNN escapes, and neutralizeFormula to put a quote before spreadsheet cells that could be
 * read as formulas. No application object is needed, so the tests run without one.
 */
#include "core/printable.h"

#include <QtTest>

// Text from files and printers on its way to a terminal, a window or a spreadsheet.
class TestPrintable : public QObject
{
    Q_OBJECT

private slots:
    void controlsAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Printable text in several scripts, including an emoji outside the basic plane, must pass
        // through unchanged.
        QTest::newRow("plain") << QString::fromUtf8("机密 n_😀 שלום") << QString::fromUtf8("机密 n_😀 שלום");
        QTest::newRow("title change") << "a\x1b]0;owned\x07"
                                      << "a\\x1b]0;owned\\x07";
        QTest::newRow("clipboard write") << "\x1b]52;c;aGk=\x1b\\"
                                         << "\\x1b]52;c;aGk=\\x1b\\";
        QTest::newRow("line feed and tab") << "a\nb\tc\r"
                                           << "a\\x0ab\\x09c\\x0d";
        // DEL and the C1 control 0x9b are escaped too, not only C0 controls. Each becomes two
        // lowercase hex digits.
        QTest::newRow("DEL and C1") << QString("x\x7f") + QChar(0x9b) + "2J"
                                    << "x\\x7f\\x9b2J";
        QTest::newRow("NUL") << QString("a") + QChar(0) << "a\\x00";
    }
    void controlsAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(zorvex::escapeControls(text), shown);
        // hasControlCharacters must agree with escapeControls: it is true exactly when escaping
        // changed the text, so the plain row expects false.
        QCOMPARE(zorvex::hasControlCharacters(text), text != shown);
    }

    void formulasAreNeutralised_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("equals") << "=HYPERLINK(\"http://x\")"
                                << "'=HYPERLINK(\"http://x\")";
        QTest::newRow("plus") << "+cmd|' /C calc'!A0"
                              << "'+cmd|' /C calc'!A0";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        // A leading tab or carriage return is quoted as well, since a formula may follow it.
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("carriage return") << "\r=1"
                                         << "'\r=1";
        // A leading sign is left alone when the whole cell reads as a number, so -5 and +1.25 stay
        // as they are. In "-1." no digit follows the point, so it is quoted.
        QTest::newRow("negative number") << "-5"
                                         << "-5";
        QTest::newRow("signed decimal") << "+1.25"
                                        << "+1.25";
        QTest::newRow("not quite a number") << "-1."
                                            << "'-1.";
        // An equals sign matters only in the first position.
        QTest::newRow("text") << QString::fromUtf8("报告=终稿") << QString::fromUtf8("报告=终稿");
        QTest::newRow("empty") << ""
                               << "";
    }
    void formulasAreNeutralised()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(zorvex::neutralizeFormula(cell), written);
    }
};

QTEST_APPLESS_MAIN(TestPrintable)
#include "tst_printable.moc"
