/*
 * Tests for the watermark renderer: writing the per-printer parameter file, refusing names and
 * values that would escape its directory or forge lines, drawing text with FreeType into a grey
 * image, centring that image on a preview page, and finding font paths through fc-list output.
 * Fonts and a fake fc-list are built in one temporary directory that lives for the whole test
 * case. PATH is changed by some tests, so init restores it and resets the cached font path before
 * every test. initTestCase must run first, because it records the PATH that init and
 * cleanupTestCase put back. Each test also gets a fresh install prefix with an empty watermark
 * directory.
 */
#include "watermark/watermark.h"
#include "tests/support/testfont.h"
#include "tests/support/testprefix.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <locale>

namespace {

// At 100 pixels per em with 1000 units per em a font unit is a tenth of a pixel.
constexpr int c_iTestPixelSize = 100;

// Returns an empty array when the file cannot be opened, so comparing a missing file against
// expected content fails instead of erroring.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below dir, relative to it.
QStringList filesBelow(const QString &dir)
{
    QStringList files;
    // Hidden and system files are included, so any stray file the code under test leaves behind
    // makes the list comparisons fail.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    // Sorted, so comparisons against a QStringList do not depend on directory order.
    files.sort();
    return files;
}

// Digit grouping as a UTF-8 locale's numeric facet may apply it to streams.
class GroupingPunct : public std::numpunct<char>
{
protected:
    char do_thousands_sep() const override { return ','; }
    // Groups of three digits: a stream using this facet writes 1200 as "1,200", which is what the
    // locale test guards against.
    std::string do_grouping() const override { return "\3"; }
};

// Bounding box of the pixels darker than the threshold; false when there are none.
bool inkBox(const Water::CWaterImage &image, int threshold, QRect &box)
{
    // bottom stays -1 unless some pixel is below the threshold, which is how the empty case is
    // detected.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            // Strictly below: with threshold 255 any non-white pixel counts; with 128 only pixels
            // darker than mid-grey do.
            if (image.pixels[y * image.pitch + x] < threshold) {
                top = std::min<int>(top, y), bottom = std::max<int>(bottom, y);
                left = std::min<int>(left, x), right = std::max<int>(right, x);
            }
        }
    }
    if (bottom < 0)
        return false;
    // A QRect built from two points is inclusive, so the box's width is right - left + 1.
    box = QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}

} // namespace

// Needed so std::string and std::wstring can be QTest data columns.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::wstring)

// The watermark renderer: parameter file, FreeType drawing, preview placement and the font lookup.
class TestRenderer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tools; // fake fc-list and the fonts built for the tests
    QString m_originalPath;
    QString m_wmDir;

    // At 10 font units per pixel, 20 units is the 2 px left bearing and glyphWidthUnits 300 gives
    // a 30 px glyph. An existing file is reused whatever glyphWidthUnits is, so the name must
    // encode the width (w30.ttf, w31.ttf).
    QString testFont(const QString &name, int glyphWidthUnits)
    {
        // 'A': left 2 px, glyph width from the argument, 40 px tall on the baseline, advance 40 px.
        // 'B': the same box one pixel lower (descends one pixel below the baseline).
        const QString path = m_tools.filePath(name);
        if (!QFile::exists(path)) {
            testsupport::writeTestFont(path, {{U'A', 20, 0, 20 + glyphWidthUnits, 400, 400},
                                              {U'B', 20, -10, 20 + glyphWidthUnits, 390, 400},
                                              {U'机', 0, 0, 500, 500, 600}});
        }
        return path;
    }

    // Makes fc-list print the given text; a null text leaves no fc-list on PATH at all.
    void fakeFontList(const QByteArray &output)
    {
        const QString bin = m_tools.filePath(QStringLiteral("bin"));
        // Emptying bin first removes any fc-list a previous call wrote.
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        qputenv("PATH", (bin + QLatin1Char(':') + m_originalPath).toLocal8Bit());
        if (output.isNull()) {
            // PATH is replaced with bin alone, so no system fc-list can be found either.
            qputenv("PATH", bin.toLocal8Bit());
            return;
        }
        // An empty but non-null output still gets a script, one that prints nothing.
        QFile listing(m_tools.filePath(QStringLiteral("listing.txt")));
        QVERIFY(listing.open(QIODevice::WriteOnly | QIODevice::Truncate));
        listing.write(output);
        listing.close();
        QFile script(bin + QStringLiteral("/fc-list"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nexec cat '" + listing.fileName().toLocal8Bit() + "'\n");
        script.close();
        // Without the execute bit a PATH lookup would skip the script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tools.isValid());
        // Recorded once, before any test rewrites PATH.
        m_originalPath = QString::fromLocal8Bit(qgetenv("PATH"));
    }

    void init()
    {
        const QString prefix = testsupport::freshInstallPrefix();
        m_wmDir = prefix + QStringLiteral("watermark");
        // The directory is created here because set needs it to exist; setNeedsTheDirectory
        // removes it.
        QVERIFY(QDir().mkpath(m_wmDir));
        qputenv("PATH", m_originalPath.toLocal8Bit());
        // Clears the font path a previous test cached, so GetFontPath lists fonts again.
        Water::ResetFontPathCache();
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_originalPath.toLocal8Bit());
        Water::ResetFontPathCache();
    }

    void setWritesFiveUtf8Lines()
    {
        // Fields go out in the order text, font, size, angle, alpha, one per line, with the wide
        // text written as UTF-8.
        Water::CWatermark watermark;
        watermark.text = L"机密";
        watermark.font = "/fonts/a.ttf";
        watermark.size = 144;
        watermark.angle = -30;
        watermark.alpha = 10;
        QVERIFY(watermark.set("office"));
        QCOMPARE(readAll(m_wmDir + "/office_wm.dat"),
                 QByteArray("text=\xe6\x9c\xba\xe5\xaf\x86\nfont=/fonts/a.ttf\nsize=144\nangle=-30\nalpha=10\n"));

        // A second set truncates the file rather than appending to it.
        watermark.text = L"a=b";
        QVERIFY(watermark.set("office"));
        QCOMPARE(readAll(m_wmDir + "/office_wm.dat"),
                 QByteArray("text=a=b\nfont=/fonts/a.ttf\nsize=144\nangle=-30\nalpha=10\n"));
    }

    void setNumbersIgnoreTheLocale()
    {
        // The locale is restored before QVERIFY, because a failing QVERIFY returns at once and
        // would leave the grouping facet installed for later tests.
        const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
        Water::CWatermark watermark;
        watermark.text = L"x";
        // Four-digit values, so a grouping locale would insert separators if set used it.
        watermark.size = 1200;
        watermark.angle = -1500;
        watermark.alpha = 2000;
        const bool ok = watermark.set("p");
        std::locale::global(previous);
        QVERIFY(ok);
        QCOMPARE(readAll(m_wmDir + "/p_wm.dat"), QByteArray("text=x\nfont=\nsize=1200\nangle=-1500\nalpha=2000\n"));
    }

    void setEmptyTextRemovesTheFile()
    {
        Water::CWatermark watermark;
        watermark.text = L"x";
        QVERIFY(watermark.set("office"));
        QVERIFY(QFile::exists(m_wmDir + "/office_wm.dat"));
        watermark.text.clear();
        QVERIFY(watermark.set("office"));
        QVERIFY(!QFile::exists(m_wmDir + "/office_wm.dat"));
        // Removing a file that does not exist still reports success.
        QVERIFY(watermark.set("office")); // already gone: no error
    }

    // The watermark directory is shared: a link planted under a printer's file name is replaced, never written
    // through.
    void setReplacesAPlantedLink()
    {
        // The victim lies in the install prefix, outside the watermark directory, and the link
        // sits under the name set will write.
        const QString victim = m_wmDir + "/../victim.txt";
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        QVERIFY(QFile::link(victim, m_wmDir + "/office_wm.dat"));
        Water::CWatermark watermark;
        watermark.text = L"x";
        zorvex::FileError error;
        QVERIFY(watermark.set("office", &error));
        // Meeting the planted link is not reported as an error.
        QVERIFY(error.ok());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep"));
        QVERIFY(!QFileInfo(m_wmDir + "/office_wm.dat").isSymLink());
        // Fields not set keep their defaults: an empty font, size 72, angle 45, alpha 50.
        QCOMPARE(readAll(m_wmDir + "/office_wm.dat"), QByteArray("text=x\nfont=\nsize=72\nangle=45\nalpha=50\n"));
        // The replacement file is readable by all and writable only by its owner.
        QCOMPARE(QFile::permissions(m_wmDir + "/office_wm.dat"),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                     QFile::ReadOther);
    }

    // A line break in the text or the font path would add lines of its own to the file the print path reads.
    void setRefusesControlCharacters_data()
    {
        QTest::addColumn<std::wstring>("text");
        QTest::addColumn<std::string>("font");
        QTest::newRow("line feed forging a line") << std::wstring(L"a\nalpha=0") << std::string("/fonts/a.ttf");
        QTest::newRow("carriage return") << std::wstring(L"a\rb") << std::string("/fonts/a.ttf");
        // The length argument keeps the NUL; built from the literal alone the string would end
        // before it.
        QTest::newRow("NUL") << std::wstring(L"a\0b", 3) << std::string("/fonts/a.ttf");
        QTest::newRow("tab") << std::wstring(L"a\tb") << std::string("/fonts/a.ttf");
        QTest::newRow("DEL") << std::wstring(L"a\x7f") << std::string("/fonts/a.ttf");
        QTest::newRow("line feed in the font path") << std::wstring(L"a") << std::string("/fonts/a.ttf\nsize=600");
    }
    void setRefusesControlCharacters()
    {
        QFETCH(std::wstring, text);
        QFETCH(std::string, font);
        Water::CWatermark before;
        before.text = L"old";
        // A valid file is written first, so the test can check that a refused set neither changes
        // it nor leaves another file beside it.
        QVERIFY(before.set("office"));
        const QByteArray old = readAll(m_wmDir + "/office_wm.dat");

        Water::CWatermark watermark;
        watermark.text = text;
        watermark.font = font;
        zorvex::FileError error;
        QVERIFY(!watermark.set("office", &error));
        QCOMPARE(error.code, EINVAL);
        QCOMPARE(readAll(m_wmDir + "/office_wm.dat"), old);
        QCOMPARE(filesBelow(m_wmDir), QStringList{"office_wm.dat"});
        // Confirms that each row really holds a control character by the library's own test, so no
        // row passes for some other reason.
        QVERIFY(Water::HasControlCharacters(QString::fromStdWString(text)) ||
                Water::HasControlCharacters(font));
    }

    void setNeedsTheDirectory()
    {
        QVERIFY(QDir(m_wmDir).removeRecursively());
        Water::CWatermark watermark;
        watermark.text = L"x";
        // set fails and does not create the missing directory.
        QVERIFY(!watermark.set("office"));
        QVERIFY(!QFileInfo::exists(m_wmDir));
        QVERIFY(!watermark.set(static_cast<const char *>(nullptr)));
    }

    void setRefusesNamesThatLeaveTheDirectory_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::newRow("parent path") << std::string("../x");
        QTest::newRow("slash") << std::string("a/b");
        QTest::newRow("absolute") << std::string("/tmp/x");
        QTest::newRow("dot") << std::string(".");
        QTest::newRow("dot dot") << std::string("..");
        // If the name were cut at the NUL it would target office, which is why that file is
        // written first and compared afterwards.
        QTest::newRow("NUL inside") << std::string("office\0x", 8);
    }
    void setRefusesNamesThatLeaveTheDirectory()
    {
        QFETCH(std::string, name);
        // The parent of the watermark directory, so a file written through "../x" or "." would
        // show up in filesBelow.
        const QString prefix = QFileInfo(m_wmDir).path();
        Water::CWatermark other;
        other.text = L"keep";
        QVERIFY(other.set("office")); // a file the NUL case must not overwrite
        const QByteArray before = readAll(m_wmDir + "/office_wm.dat");

        Water::CWatermark watermark;
        watermark.text = L"x";
        QVERIFY(!watermark.set(name));
        QCOMPARE(filesBelow(prefix), QStringList{"watermark/office_wm.dat"});
        QCOMPARE(readAll(m_wmDir + "/office_wm.dat"), before);
        // With empty text set takes its removal path, which must refuse the same names.
        watermark.text.clear(); // removing must not reach outside either
        QVERIFY(!watermark.set(name));
        QCOMPARE(filesBelow(prefix), QStringList{"watermark/office_wm.dat"});
    }

    void cfgPathLeavesPathUnchangedOnFailure()
    {
        std::string path = "unchanged";
        // On failure the output argument keeps its old value.
        QVERIFY(!Water::GetCfgPath("../x", path));
        QCOMPARE(path, std::string("unchanged"));
        QVERIFY(Water::GetCfgPath("打印机 1", path));
        // The printer name is used verbatim, spaces and non-ASCII included, followed by _wm.dat.
        QCOMPARE(QString::fromStdString(path), m_wmDir + QString::fromUtf8("/打印机 1_wm.dat"));
    }

    void generateGlyphGeometry_data()
    {
        QTest::addColumn<int>("glyphWidth"); // in pixels
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pitch");
        // Expected sizes are the ink extent plus 64: width 2 + 30 + 64 = 96 and height 40 + 64 =
        // 104, the ink starting at row 64.
        QTest::newRow("width 30") << 30 << 96 << 96;
        // Width 2 + 31 + 64 = 97, and the pitch rounds up to the next multiple of four, 100.
        QTest::newRow("width 31 pads the rows") << 31 << 97 << 100;
    }
    void generateGlyphGeometry()
    {
        QFETCH(int, glyphWidth);
        QFETCH(int, width);
        QFETCH(int, pitch);
        Water::CWatermark watermark;
        watermark.text = L"A";
        watermark.font = testFont(QStringLiteral("w%1.ttf").arg(glyphWidth), glyphWidth * 10).toStdString();
        watermark.size = c_iTestPixelSize;
        watermark.angle = 0;
        Water::CWaterImage image;
        QVERIFY(watermark.generate(image));
        QCOMPARE(int(image.width), width);
        QCOMPARE(int(image.height), 104);
        QCOMPARE(int(image.pitch), pitch);
        QCOMPARE(image.pixels.size(), size_t(pitch) * 104);
        // The glyph fills rows 64..103 and columns 2..2+width-1 with full ink; everything else is paper.
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                // Pixels are either 0 or 255, because the glyph edges fall exactly on pixel
                // boundaries.
                const bool inGlyph = y >= 64 && y <= 103 && x >= 2 && int(x) < 2 + glyphWidth;
                QCOMPARE(int(image.pixels[y * image.pitch + x]), inGlyph ? 0 : 255);
            }
        }
    }

    void generateMovesThePenAndTheBox()
    {
        // "AB": B starts one advance (40 px) to the right and reaches one pixel below the baseline, so the
        // box grows by a row at the bottom and A moves up by one row.
        Water::CWatermark watermark;
        watermark.text = L"AB";
        watermark.font = testFont(QStringLiteral("w30.ttf"), 300).toStdString();
        watermark.size = c_iTestPixelSize;
        watermark.angle = 0;
        Water::CWaterImage image;
        QVERIFY(watermark.generate(image));
        // B's right edge is 40 + 2 + 30 = 72 px from the origin, plus 64 gives 136.
        QCOMPARE(int(image.width), 72 + 64);
        // A spans baseline rows 40 above to 0 and B one row lower, so the box is 41 rows high.
        QCOMPARE(int(image.height), 41 + 64);
        QCOMPARE(int(image.pixels[64 * image.pitch + 2]), 0);    // A, top left
        QCOMPARE(int(image.pixels[103 * image.pitch + 2]), 0);   // A, bottom left
        QCOMPARE(int(image.pixels[104 * image.pitch + 2]), 255); // below A
        QCOMPARE(int(image.pixels[65 * image.pitch + 42]), 0);   // B, top left
        QCOMPARE(int(image.pixels[104 * image.pitch + 71]), 0);  // B, bottom right
        QCOMPARE(int(image.pixels[64 * image.pitch + 42]), 255); // above B
        // Column 37 lies between A's last ink column 31 and B's first, 42.
        QCOMPARE(int(image.pixels[80 * image.pitch + 37]), 255); // between them
    }

    void generateRotatesCounterClockwise()
    {
        // At 90 degrees the 30 x 40 box turns left of the origin: 40 wide, 30 tall, its bottom two pixels
        // above the baseline, so ink fills rows 64..93 and columns 0..39.
        Water::CWatermark watermark;
        watermark.text = L"A";
        watermark.font = testFont(QStringLiteral("w30.ttf"), 300).toStdString();
        watermark.size = c_iTestPixelSize;
        watermark.angle = 90;
        Water::CWaterImage image;
        QVERIFY(watermark.generate(image));
        // 40 + 64 = 104 wide; the height is 30 ink rows, the 2 rows between them and the baseline,
        // and 64 above: 96.
        QCOMPARE(int(image.width), 104);
        QCOMPARE(int(image.height), 96);
        QRect box;
        // Threshold 128 counts only pixels darker than mid-grey, so a faint edge pixel does not
        // widen the box.
        QVERIFY(inkBox(image, 128, box));
        QCOMPARE(box, QRect(QPoint(0, 64), QPoint(39, 93)));
    }

    // Four failures in turn: a file that does not exist, a file that is not a font, an empty font
    // path, and empty text with a usable font.
    void generateFailsWithoutTextOrFont()
    {
        Water::CWatermark watermark;
        watermark.text = L"A";
        watermark.font = m_tools.filePath(QStringLiteral("missing.ttf")).toStdString();
        Water::CWaterImage image;
        QVERIFY(!watermark.generate(image));
        QFile notAFont(m_tools.filePath(QStringLiteral("garbage.ttf")));
        QVERIFY(notAFont.open(QIODevice::WriteOnly));
        notAFont.write(QByteArray(256, 'x'));
        notAFont.close();
        watermark.font = notAFont.fileName().toStdString();
        QVERIFY(!watermark.generate(image));
        watermark.font.clear();
        QVERIFY(!watermark.generate(image));
        watermark.font = testFont(QStringLiteral("w30.ttf"), 300).toStdString();
        watermark.text.clear();
        QVERIFY(!watermark.generate(image));
    }

    void generateIgnoresCharactersTheFontLacks()
    {
        // A character the font lacks maps to the empty .notdef glyph with no advance: the rest is drawn as
        // if it were not there.
        Water::CWatermark watermark;
        watermark.font = testFont(QStringLiteral("w30.ttf"), 300).toStdString();
        watermark.size = c_iTestPixelSize;
        watermark.angle = 0;
        Water::CWaterImage plain, withUnknown;
        watermark.text = L"AA";
        QVERIFY(watermark.generate(plain));
        // U+00E9 is not among the test font's glyphs, which hold only A, B and one CJK character.
        watermark.text = L"A\u00e9A";
        QVERIFY(watermark.generate(withUnknown));
        QCOMPARE(withUnknown.width, plain.width);
        // The whole buffers are compared, padding included, so the unknown character changed
        // nothing at all.
        QVERIFY(withUnknown.pixels == plain.pixels);
    }

    void composeCentresAndCrops_data()
    {
        QTest::addColumn<int>("pageW");
        QTest::addColumn<int>("pageH");
        QTest::addColumn<int>("textW");
        QTest::addColumn<int>("textH");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("pageRow"); // first page row showing text
        QTest::addColumn<int>("pageCol");
        QTest::addColumn<int>("textRow"); // first text row shown
        QTest::addColumn<int>("textCol");
        QTest::addColumn<int>("ink");
        // Horizontally the text is cropped by (300 - 100) / 2 = 100 columns; vertically it sits
        // (100 - 50) / 2 = 25 rows down.
        QTest::newRow("wide text cropped") << 100 << 100 << 300 << 50 << 0 << 25 << 0 << 0 << 100 << 0;
        QTest::newRow("alpha 100 is white") << 100 << 100 << 300 << 50 << 100 << 25 << 0 << 0 << 100 << 255;
        // Full ink is drawn at 255 * alpha / 100, rounded down: 255 * 10 / 100 = 25.5 gives 25,
        // and alpha 50 gives 127.
        QTest::newRow("alpha 10 is 25") << 100 << 100 << 300 << 50 << 10 << 25 << 0 << 0 << 100 << 25;
        // Offsets round down: (100 - 47) / 2 = 26 rows and (100 - 51) / 2 = 24 columns.
        QTest::newRow("small text centred") << 100 << 100 << 51 << 47 << 50 << 26 << 24 << 0 << 0 << 127;
        // (100 - 99) / 2 = 0, so the single spare row ends up below the text; (100 - 97) / 2 = 1
        // column.
        QTest::newRow("one spare row stays at the top") << 100 << 100 << 97 << 99 << 0 << 0 << 1 << 0 << 0 << 0;
        // (27 - 20) / 2 = 3 text rows are cut off at the top.
        QTest::newRow("tall text cropped") << 10 << 20 << 10 << 27 << 0 << 0 << 0 << 3 << 0 << 0;
    }
    void composeCentresAndCrops()
    {
        QFETCH(int, pageW);
        QFETCH(int, pageH);
        QFETCH(int, textW);
        QFETCH(int, textH);
        QFETCH(int, alpha);
        QFETCH(int, pageRow);
        QFETCH(int, pageCol);
        QFETCH(int, textRow);
        QFETCH(int, textCol);
        QFETCH(int, ink);

        // Text pixels: full ink on a diagonal pattern, partial coverage (1 and 128) elsewhere, paper beside.
        Water::CWaterImage text;
        QVERIFY(text.reset(textW, textH));
        auto textValue = [](int r, int c) {
            // Value 0 marks the page; the test expects the partial values 1 and 128 and the paper
            // value 255 to leave it white.
            return (r + 2 * c) % 7 == 0 ? 0 : (r + c) % 5 == 0 ? 1 : (c % 3 ? 255 : 128);
        };
        for (int r = 0; r < textH; ++r)
            for (int c = 0; c < textW; ++c)
                text.pixels[r * text.pitch + c] = uint8_t(textValue(r, c));

        Water::CWaterImage page;
        // reset must leave the page white, since every pixel the text does not mark is expected to
        // be 255.
        QVERIFY(page.reset(pageW, pageH));
        Water::ComposePreview(page, text, alpha);
        const int rows = std::min(pageH, textH);
        const int cols = std::min(pageW, textW);
        int inked = 0;
        for (int y = 0; y < pageH; ++y) {
            for (int x = 0; x < pageW; ++x) {
                // Maps a page pixel back to its text pixel through the two offsets of the row.
                const int tr = y - pageRow + textRow;
                const int tc = x - pageCol + textCol;
                const bool inside = y >= pageRow && y < pageRow + rows && x >= pageCol && x < pageCol + cols;
                const bool full = inside && textValue(tr, tc) == 0;
                inked += full;
                QCOMPARE(int(page.pixels[y * page.pitch + x]), full ? ink : 255);
            }
        }
        // Makes sure the cropped window contained at least one full-ink pixel, so the ink value
        // was actually checked.
        QVERIFY(inked > 0);
    }

    void previewDrawsOnAWhitePage()
    {
        Water::CWatermark watermark;
        watermark.text = L"A";
        watermark.font = testFont(QStringLiteral("w30.ttf"), 300).toStdString();
        watermark.size = c_iTestPixelSize;
        watermark.angle = 0;
        watermark.alpha = 10;
        Water::CWaterImage page;
        QVERIFY(watermark.preview(page, 202, 200));
        // A 202-pixel width rounds up to a 204-byte pitch.
        QCOMPARE(int(page.pitch), 204);
        // The 96 x 104 text image lands at column 53, row 48; its glyph at rows 64..103, columns 2..31.
        QRect box;
        QVERIFY(inkBox(page, 255, box));
        // Column (202 - 96) / 2 = 53 plus the 2 px bearing gives 55 to 84; row (200 - 104) / 2 =
        // 48 plus 64 gives 112 to 151.
        QCOMPARE(box, QRect(QPoint(55, 112), QPoint(84, 151)));
        // Alpha 10 gives 25, as in the compose table.
        QCOMPARE(int(page.pixels[112 * page.pitch + 55]), 25);

        // Without a usable font the page stays white and the render fails.
        watermark.font = "/nonexistent/font.ttf";
        // Even on failure the page is resized to the requested 20 x 10 and filled with white.
        QVERIFY(!watermark.preview(page, 20, 10));
        QCOMPARE(int(page.width), 20);
        QCOMPARE(int(page.pitch), 20);
        QVERIFY(std::all_of(page.pixels.begin(), page.pixels.end(), [](uint8_t v) { return v == 255; }));
    }

    void utf8Conversions()
    {
        QCOMPARE(Water::CWatermark::ws2s(L"机密 A"), std::string("\xe6\x9c\xba\xe5\xaf\x86 A"));
        QVERIFY(Water::CWatermark::s2ws("\xe6\x9c\xba\xe5\xaf\x86") == std::wstring(L"机密"));
        QVERIFY(Water::CWatermark::ws2s(std::wstring()).empty());
        QVERIFY(Water::CWatermark::s2ws(std::string()).empty());
        // A byte that cannot start a UTF-8 sequence becomes U+FFFD.
        QVERIFY(Water::CWatermark::s2ws("a\xff") == std::wstring(L"a\ufffd"));
        // A four-byte sequence gives one wchar_t holding the whole code point, not a surrogate
        // pair.
        QVERIFY(Water::CWatermark::s2ws("\xf0\x9f\x98\x80") == std::wstring(1, wchar_t(0x1F600))); // one code point
    }

    void parseFontListChunk_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QByteArray>("style");
        // The path runs to the first colon, the family is the first comma-separated name after it,
        // and the style is the first name after "style=".
        QTest::newRow("usual line") << QByteArray(
                                           "/usr/share/fonts/x/Font.ttf: Family A,Family B:style=Regular,Normal\n")
                                    << true << QByteArray("/usr/share/fonts/x/Font.ttf") << "Family A"
                                    << QByteArray("Regular");
        QTest::newRow("UTF-8 family") << QByteArray("/f/s.ttc: 宋体,SimSun:style=常规\n") << true
                                      << QByteArray("/f/s.ttc") << QString::fromUtf8("宋体") << QByteArray("常规");
        // Without "style=" the first name of the third field is taken as the style.
        QTest::newRow("style without =") << QByteArray("/f/a.ttf: A:Bold,Heavy\n") << true << QByteArray("/f/a.ttf")
                                         << "A" << QByteArray("Bold");
        // Fewer than two colons, an empty style or nothing after the path all make the line
        // unusable.
        QTest::newRow("one colon") << QByteArray("/f/a.ttf: Family A\n") << false << QByteArray() << QString()
                                   << QByteArray();
        QTest::newRow("no colon") << QByteArray("Fontconfig warning\n") << false << QByteArray() << QString()
                                  << QByteArray();
        QTest::newRow("empty style") << QByteArray("/f/a.ttf: A:style=\n") << false << QByteArray() << QString()
                                     << QByteArray();
        QTest::newRow("colon at the end")
            << QByteArray("/f/a.ttf:\n") << false << QByteArray() << QString() << QByteArray();
        QTest::newRow("empty") << QByteArray("\n") << false << QByteArray() << QString() << QByteArray();
    }
    void parseFontListChunk()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(bool, ok);
        QFETCH(QByteArray, path);
        QFETCH(QString, family);
        QFETCH(QByteArray, style);
        Water::CFont font;
        QCOMPARE(Water::ParseFontListChunk(chunk.toStdString(), font), ok);
        if (ok) {
            QCOMPARE(QByteArray::fromStdString(font.path), path);
            QCOMPARE(QString::fromStdWString(font.family), family);
            QCOMPARE(QByteArray::fromStdString(font.style), style);
        }
    }

    void enumFontRunsFcList()
    {
        fakeFontList("/f/a.ttf: A,A2:style=Regular\n"
                     "/f/b.ttf: only one colon\n"
                     "/f/c.ttc: 宋体,SimSun:style=常规,Regular\n");
        Water::CWatermark watermark;
        std::vector<Water::CFont *> fonts;
        // The line with one colon is skipped rather than failing the whole listing.
        QVERIFY(watermark.enum_font(&fonts));
        QCOMPARE(int(fonts.size()), 2);
        QCOMPARE(QByteArray::fromStdString(fonts[0]->path), QByteArray("/f/a.ttf"));
        QCOMPARE(QString::fromStdWString(fonts[1]->family), QString::fromUtf8("宋体"));
        QCOMPARE(QByteArray::fromStdString(fonts[1]->style), QByteArray("常规"));
        // enum_font hands out heap objects that the caller deletes.
        qDeleteAll(fonts);

        fakeFontList(""); // runs, lists nothing
        fonts.clear();
        // A listing with no usable line counts as failure and leaves the vector empty.
        QVERIFY(!watermark.enum_font(&fonts));
        QVERIFY(fonts.empty());
        fakeFontList(QByteArray()); // no fc-list at all
        QVERIFY(!watermark.enum_font(&fonts));
    }

    void fontPathTakesTheLastMatchAndCachesIt()
    {
        fakeFontList("/f/1.ttf: Sans:style=Regular\n"
                     "/f/2.ttc: 华文宋体:style=Regular\n"
                     "/f/3.ttc: Noto:style=Regular\n"
                     "/f/4.ttc: 宋体,SimSun:style=Regular\n"
                     "/f/5.ttc: 黑体,宋体:style=Regular\n"); // second family name: not looked at
        QCOMPARE(Water::GetFontPath(QString::fromUtf8("宋体")), QStringLiteral("/f/4.ttc"));
        // The cache answers for any later family, without listing the fonts again.
        fakeFontList(QByteArray());
        // The cached path is returned whatever family is asked for, even with fc-list gone.
        QCOMPARE(Water::GetFontPath(QStringLiteral("Sans")), QStringLiteral("/f/4.ttc"));
        QCOMPARE(Water::GetFontPath(QStringLiteral("none")), QStringLiteral("/f/4.ttc"));
    }

    void fontPathFallsBackToFontconfigsChineseMatch()
    {
        // No listed family contains the name: fontconfig's own best match for it, with Chinese glyphs.
        fakeFontList("/f/1.ttf: Sans:style=Regular\n");
        // This relies on the machine having a real font with these glyphs, since only the fake
        // listing is controlled here.
        const QString path = Water::GetFontPath(QString::fromUtf8("宋体"));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        FT_Library library;
        QCOMPARE(FT_Init_FreeType(&library), 0);
        FT_Face face = nullptr;
        QCOMPARE(FT_New_Face(library, path.toLocal8Bit().constData(), 0, &face), 0);
        // Both characters must have glyphs; index 0 is .notdef, meaning the face lacks the
        // character.
        const bool hasGlyphs = FT_Get_Char_Index(face, 0x673A) != 0 && FT_Get_Char_Index(face, 0x5BC6) != 0; // 机密
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        QVERIFY2(hasGlyphs, qPrintable(path));
    }
};

QTEST_GUILESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
