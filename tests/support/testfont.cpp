/*
 * Assembles a minimal TrueType file in memory from rectangle glyphs. BigEndian accumulates
 * big-endian fields, buildTestFont fills the head, hhea, maxp, cmap, glyf, loca and hmtx tables
 * into a tag-sorted map, then writes the table directory with per-table checksums and offsets
 * followed by the 4-byte-aligned table bodies. Glyph 0 is an empty .notdef, and the sorted input
 * glyphs follow as glyphs 1 to n. writeTestFont only saves that result to a file.
 */
#include "tests/support/testfont.h"

#include <QFile>
#include <QMap>

#include <algorithm>

namespace testsupport {

namespace {

// Growing byte buffer; u16 keeps only the low 16 bits, so a negative int is written in two's
// complement, e.g. -200 becomes FF 38.
class BigEndian
{
public:
    void u16(int v)
    {
        bytes.append(static_cast<char>((v >> 8) & 0xFF));
        bytes.append(static_cast<char>(v & 0xFF));
    }
    void u32(quint32 v)
    {
        u16(static_cast<int>(v >> 16));
        u16(static_cast<int>(v & 0xFFFF));
    }
    void pad4()
    {
        while (bytes.size() % 4)
            bytes.append('\0');
    }
    QByteArray bytes;
};

// Sums the table as big-endian 32-bit words after zero padding to a multiple of 4, wrapping modulo
// 2^32, as the directory's checksum field expects.
quint32 tableChecksum(const QByteArray &table)
{
    QByteArray padded = table;
    while (padded.size() % 4)
        padded.append('\0');
    quint32 sum = 0;
    for (int i = 0; i < padded.size(); i += 4) {
        sum += (quint32(quint8(padded[i])) << 24) | (quint32(quint8(padded[i + 1])) << 16) |
               (quint32(quint8(padded[i + 2])) << 8) | quint32(quint8(padded[i + 3]));
    }
    return sum;
}

} // namespace

QByteArray buildTestFont(const QList<TestGlyph> &glyphsIn, int unitsPerEm)
{
    // Sorted by code point because cmap format 12 groups must rise, and glyph ids are assigned in
    // this order: for input 'B', 'A', 'A' gets glyph 1 and 'B' glyph 2.
    QList<TestGlyph> glyphs = glyphsIn;
    std::sort(glyphs.begin(), glyphs.end(),
              [](const TestGlyph &a, const TestGlyph &b) { return a.codePoint < b.codePoint; });
    const int numGlyphs = glyphs.size() + 1; // glyph 0 is an empty .notdef

    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, maxAdvance = 0;
    for (const TestGlyph &g : glyphs) {
        xMin = std::min(xMin, g.xMin);
        yMin = std::min(yMin, g.yMin);
        xMax = std::max(xMax, g.xMax);
        yMax = std::max(yMax, g.yMax);
        maxAdvance = std::max(maxAdvance, g.advance);
    }

    QMap<QByteArray, QByteArray> tables;

    BigEndian head;
    head.u32(0x00010000); // version
    head.u32(0x00010000); // fontRevision
    head.u32(0);          // checkSumAdjustment
    head.u32(0x5F0F3CF5); // magicNumber
    head.u16(0x0003);     // flags: baseline at y 0, left sidebearing at x 0
    head.u16(unitsPerEm);
    head.u32(0), head.u32(0), head.u32(0), head.u32(0); // created, modified
    head.u16(xMin), head.u16(yMin), head.u16(xMax), head.u16(yMax);
    head.u16(0); // macStyle
    head.u16(8); // lowestRecPPEM
    head.u16(2); // fontDirectionHint
    head.u16(1); // indexToLocFormat: 32-bit offsets
    head.u16(0); // glyphDataFormat
    tables["head"] = head.bytes;

    BigEndian hhea;
    hhea.u32(0x00010000);
    hhea.u16(yMax), hhea.u16(yMin), hhea.u16(0); // ascender, descender, lineGap
    hhea.u16(maxAdvance);
    hhea.u16(xMin), hhea.u16(0), hhea.u16(xMax); // minLeftSideBearing, minRightSideBearing, xMaxExtent
    hhea.u16(1), hhea.u16(0), hhea.u16(0);       // caret slope rise, run, offset
    for (int i = 0; i < 4; ++i)
        hhea.u16(0);
    hhea.u16(0); // metricDataFormat
    hhea.u16(numGlyphs);
    tables["hhea"] = hhea.bytes;

    BigEndian maxp;
    maxp.u32(0x00010000);
    maxp.u16(numGlyphs);
    maxp.u16(4), maxp.u16(1); // maxPoints, maxContours
    maxp.u16(0), maxp.u16(0); // composite points, contours
    maxp.u16(2);              // maxZones
    for (int i = 0; i < 8; ++i)
        maxp.u16(0);
    tables["maxp"] = maxp.bytes;

    BigEndian cmap; // one format 12 subtable for Unicode (3, 10)
    cmap.u16(0), cmap.u16(1);
    cmap.u16(3), cmap.u16(10), cmap.u32(12);
    cmap.u16(12), cmap.u16(0);
    // Subtable length is 16 bytes of header plus 12 per group; the record's offset of 12 is the
    // 4-byte cmap header plus the one 8-byte encoding record.
    cmap.u32(16 + 12 * glyphs.size());
    cmap.u32(0);
    cmap.u32(glyphs.size());
    for (int i = 0; i < glyphs.size(); ++i) {
        cmap.u32(glyphs[i].codePoint), cmap.u32(glyphs[i].codePoint);
        cmap.u32(i + 1);
    }
    tables["cmap"] = cmap.bytes;

    BigEndian glyf, loca, hmtx;
    // loca needs numGlyphs + 1 offsets: two zeros give .notdef an empty range, then each glyph
    // appends its end offset.
    loca.u32(0);
    hmtx.u16(0), hmtx.u16(0); // .notdef: no advance, no outline
    loca.u32(0);
    for (const TestGlyph &g : glyphs) {
        // Each record is 34 bytes (10 header, 2 end point, 2 instruction length, 4 flags, 8 x, 8
        // y), padded to 36.
        glyf.u16(1); // one contour
        glyf.u16(g.xMin), glyf.u16(g.yMin), glyf.u16(g.xMax), glyf.u16(g.yMax);
        glyf.u16(3); // last point of the contour
        glyf.u16(0); // no instructions
        for (int i = 0; i < 4; ++i)
            glyf.bytes.append('\x01'); // on-curve, 16-bit deltas
        // Corners clockwise from the bottom left: (xMin,yMin) (xMin,yMax) (xMax,yMax) (xMax,yMin).
        glyf.u16(g.xMin), glyf.u16(0), glyf.u16(g.xMax - g.xMin), glyf.u16(0);
        // Coordinates are deltas from the previous point: for (100,0)-(500,700) the x deltas are
        // 100, 0, 400, 0 and the y deltas 0, 700, 0, -700.
        glyf.u16(g.yMin), glyf.u16(g.yMax - g.yMin), glyf.u16(0), glyf.u16(g.yMin - g.yMax);
        glyf.pad4();
        loca.u32(glyf.bytes.size());
        hmtx.u16(g.advance), hmtx.u16(g.xMin);
    }
    tables["glyf"] = glyf.bytes;
    tables["loca"] = loca.bytes;
    tables["hmtx"] = hmtx.bytes;

    const int numTables = tables.size();
    // searchRange, entrySelector and rangeShift come from the largest power of two not above the
    // table count: for 7 tables power is 4 and log2 2, giving 64, 2 and 48.
    int power = 1, log2 = 0;
    while (power * 2 <= numTables)
        power *= 2, ++log2;
    BigEndian font;
    font.u32(0x00010000);
    font.u16(numTables);
    font.u16(power * 16), font.u16(log2), font.u16(numTables * 16 - power * 16);
    // Table data begins after the 12-byte header and 16 bytes per record; each offset adds the
    // padded bodies before it, while the recorded length stays unpadded.
    int offset = 12 + 16 * numTables;
    QByteArray body;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) { // QMap keeps the tags sorted
        font.bytes.append(it.key());
        font.u32(tableChecksum(it.value()));
        font.u32(offset + body.size());
        font.u32(it.value().size());
        body.append(it.value());
        while (body.size() % 4)
            body.append('\0');
    }
    return font.bytes + body;
}

bool writeTestFont(const QString &path, const QList<TestGlyph> &glyphs, int unitsPerEm)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = buildTestFont(glyphs, unitsPerEm);
    return file.write(bytes) == bytes.size();
}

} // namespace testsupport
