#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds small TrueType fonts whose glyphs are filled rectangles, so tests know every glyph's metrics: at
// a pixel size of unitsPerEm / 10 each glyph unit is a tenth of a pixel and edges on whole pixels render
// with full coverage.
namespace testsupport {

struct TestGlyph
{
    char32_t codePoint;
    int xMin, yMin, xMax, yMax; // the rectangle in font units
    int advance;                // advance width in font units
};

// The font file's bytes.
QByteArray buildTestFont(const QList<TestGlyph> &glyphs, int unitsPerEm = 1000);

// Writes the font to path; false when the file cannot be written.
bool writeTestFont(const QString &path, const QList<TestGlyph> &glyphs, int unitsPerEm = 1000);

} // namespace testsupport
