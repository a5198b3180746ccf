#include "watermark/watermark.h"

#include "core/paths.h"
#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Water {

namespace {

// Blank margin added along the top and right edges of a rendered text image, in pixels.
constexpr int c_iTextMargin = 64;
// The rotation uses this value for pi; the print path draws with the same constant.
constexpr float c_fPi = 3.1415925f;
// fc-list output is read in chunks of at most this many bytes minus one, up to a line feed.
constexpr int c_iFontListChunk = 2048;
// The font configuration's language tag for simplified Chinese, asked of the fallback font.
constexpr const char *c_szChineseLang = "zh-cn";

const char c_szCfgSuffix[] = "_wm.dat";
// The print path reads the parameter file under its own account; the watermark is no secret.
constexpr mode_t c_uCfgFileMode = 0644;

template <typename Text> bool hasControls(const Text &text)
{
    for (const auto ch : text) {
        const auto code = static_cast<uint32_t>(ch);
        if (code < 0x20 || code == 0x7f)
            return true;
    }
    return false;
}

uint32_t roundUpTo4(uint32_t value)
{
    return (value + 3u) & ~3u;
}

// A printer name is used as a file name inside the watermark directory; these would leave it or name the
// directory itself.
bool isSafePrinterName(const std::string &name)
{
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    return name != "." && name != "..";
}

// FreeType library and face for one render, released on every path out.
class FaceHolder
{
public:
    ~FaceHolder()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Ink of the current glyph as 8-bit coverage rows; converts the rare non-grey bitmaps (embedded mono
// strikes) so they are never read as 8-bit data.
class GlyphCoverage
{
public:
    GlyphCoverage(FT_Library library, const FT_Bitmap &bitmap) : m_library(library), m_bitmap(&bitmap)
    {
        FT_Bitmap_Init(&m_converted);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            return;
        if (FT_Bitmap_Convert(library, &bitmap, &m_converted, 1) != 0) {
            m_bitmap = nullptr;
            return;
        }
        // Converted levels run from 0 to num_grays - 1; stretch them to full coverage.
        const unsigned levels = m_converted.num_grays > 1 ? m_converted.num_grays - 1 : 1;
        if (levels != 255) {
            const unsigned stride = static_cast<unsigned>(std::abs(m_converted.pitch));
            for (unsigned i = 0; i < stride * m_converted.rows; ++i)
                m_converted.buffer[i] =
                    static_cast<unsigned char>(std::min(255u, m_converted.buffer[i] * 255u / levels));
        }
        m_bitmap = &m_converted;
    }
    ~GlyphCoverage() { FT_Bitmap_Done(m_library, &m_converted); }

    bool valid() const { return m_bitmap && (m_bitmap->buffer || m_bitmap->rows == 0); }

    // Row k counted from the top, whichever way the bitmap flows.
    const unsigned char *row(unsigned k) const
    {
        const int pitch = m_bitmap->pitch;
        if (pitch >= 0)
            return m_bitmap->buffer + static_cast<size_t>(k) * pitch;
        return m_bitmap->buffer + static_cast<size_t>(m_bitmap->rows - 1 - k) * static_cast<size_t>(-pitch);
    }

private:
    FT_Library m_library;
    const FT_Bitmap *m_bitmap;
    FT_Bitmap m_converted;
};

// Runs fc-list without a shell and hands each output chunk to onChunk; false when it cannot be started.
template <typename OnChunk> bool readFontList(OnChunk onChunk)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char program[] = "fc-list";
    char *argv[] = {program, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }

    FILE *output = fdopen(fds[0], "r");
    if (!output) {
        close(fds[0]);
    } else {
        char buffer[c_iFontListChunk];
        while (fgets(buffer, sizeof buffer, output))
            onChunk(std::string(buffer));
        fclose(output);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output != nullptr;
}

// The font fontconfig itself picks for a family, asking for Chinese coverage: the family names written in
// definitions (such as "宋体") are rarely installed under that name.
QString fontconfigBestMatch(const QString &family)
{
    QString path;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return path;
    const QByteArray familyUtf8 = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyUtf8.constData()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>(c_szChineseLang));
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = QString::fromUtf8(reinterpret_cast<const char *>(file));
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return path;
}

std::mutex s_fontPathMutex;
QString s_strFontPath; // guarded by s_fontPathMutex

} // namespace

bool CWaterImage::reset(uint32_t w, uint32_t h)
{
    // Pixels of the same size are kept and whitened: the preview renders every page into one buffer.
    const size_t bytes = static_cast<size_t>(roundUpTo4(w)) * h;
    if (bytes != 0 && pixels.size() == bytes) {
        std::fill(pixels.begin(), pixels.end(), uint8_t(255));
        width = w;
        height = h;
        pitch = roundUpTo4(w);
        return true;
    }
    clear();
    // A text of hand-edited length can ask for more than memory holds; that is a failed render, not a crash.
    try {
        pixels.assign(static_cast<size_t>(roundUpTo4(w)) * h, 255);
    } catch (const std::bad_alloc &) {
        return false;
    }
    width = w;
    height = h;
    pitch = roundUpTo4(w);
    return true;
}

void CWaterImage::clear()
{
    std::vector<uint8_t>().swap(pixels);
    width = height = pitch = 0;
}

bool HasControlCharacters(const QString &text)
{
    return hasControls(text.toUcs4());
}

bool HasControlCharacters(const std::string &text)
{
    return hasControls(std::basic_string<unsigned char>(text.begin(), text.end()));
}

bool HasControlCharacters(const std::wstring &text)
{
    return hasControls(text);
}

QString WatermarkDir()
{
    return zorvex::installPrefix() + QStringLiteral("watermark");
}

bool GetCfgPath(std::string printerName, std::string &path)
{
    const QString dir = WatermarkDir();
    if (!QFileInfo(dir).isDir())
        return false;
    if (!isSafePrinterName(printerName))
        return false;
    path = dir.toLocal8Bit().toStdString() + "/" + printerName + c_szCfgSuffix;
    return true;
}

bool CWatermark::set(const char *printerName)
{
    if (!printerName)
        return false;
    return set(std::string(printerName));
}

bool CWatermark::set(const std::string &printerName)
{
    return set(printerName, nullptr);
}

bool CWatermark::set(const std::string &printerName, zorvex::FileError *error)
{
    zorvex::FileError result;
    if (!isSafePrinterName(printerName)) {
        result.kind = zorvex::FileError::Failed;
        result.code = EINVAL;
        result.reason = QStringLiteral("printer name unusable as a file name");
    } else if (HasControlCharacters(text) || HasControlCharacters(font)) {
        // A line break would let the text forge further lines of the file.
        result.kind = zorvex::FileError::Failed;
        result.code = EINVAL;
        result.reason = QStringLiteral("control character in the watermark text or font path");
    } else {
        // The watermark directory is shared by other users: the unit replaces the file, never writes through
        // whatever stands under its name.
        const zorvex::SharedDir dir(WatermarkDir());
        const QString name = QFile::decodeName(QByteArray::fromStdString(printerName + c_szCfgSuffix));
        if (text.empty()) {
            result = dir.remove(name);
            if (result.missing() && dir.isOpen())
                result = zorvex::FileError();
        } else {
            // Numbers are formatted without any locale so a reader never meets digit grouping.
            const std::string contents = "text=" + ws2s(text) + '\n' + "font=" + ws2s(s2ws(font)) + '\n' +
                                         "size=" + std::to_string(size) + '\n' + "angle=" + std::to_string(angle) +
                                         '\n' + "alpha=" + std::to_string(alpha) + '\n';
            result = dir.write(name, QByteArray::fromStdString(contents), c_uCfgFileMode);
        }
    }
    if (error)
        *error = result;
    return result.ok();
}

bool CWatermark::generate(CWaterImage &image)
{
    if (text.empty() || font.empty())
        return false;

    FaceHolder ft;
    if (FT_Init_FreeType(&ft.library) != 0)
        return false;
    if (FT_New_Face(ft.library, font.c_str(), 0, &ft.face) != 0)
        return false;
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size)) != 0)
        return false;

    const float radians = static_cast<float>(angle) / 360.0f * c_fPi * 2.0f;
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(std::cos(radians) * 65536.0);
    matrix.xy = static_cast<FT_Fixed>(-(std::sin(radians) * 65536.0));
    matrix.yx = static_cast<FT_Fixed>(std::sin(radians) * 65536.0);
    matrix.yy = static_cast<FT_Fixed>(std::cos(radians) * 65536.0);

    // First pass: the box of every glyph bitmap and of the pen's starting point.
    FT_Vector pen = {0, 0};
    int minLeft = 0, maxRight = 0, minBottom = 0, maxTop = 0;
    const FT_GlyphSlot slot = ft.face->glyph;
    for (wchar_t ch : text) {
        FT_Set_Transform(ft.face, &matrix, &pen);
        if (FT_Load_Char(ft.face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER) != 0)
            continue;
        const int left = slot->bitmap_left;
        const int top = slot->bitmap_top;
        const int rows = static_cast<int>(slot->bitmap.rows);
        const int width = static_cast<int>(slot->bitmap.width);
        minLeft = std::min(minLeft, left);
        maxRight = std::max(maxRight, left + width);
        minBottom = std::min(minBottom, top - rows);
        maxTop = std::max(maxTop, top);
        pen.x += slot->advance.x;
        pen.y += slot->advance.y;
    }

    if (!image.reset(static_cast<uint32_t>(maxRight - minLeft + c_iTextMargin),
                     static_cast<uint32_t>(maxTop - minBottom + c_iTextMargin)))
        return false;
    const int64_t imageWidth = image.width;
    const int64_t imageHeight = image.height;

    // Second pass: the same glyphs moved so the measured box starts at the image's left and bottom edges.
    pen.x = -static_cast<FT_Pos>(minLeft) * 64;
    pen.y = -static_cast<FT_Pos>(minBottom) * 64;
    for (wchar_t ch : text) {
        FT_Set_Transform(ft.face, &matrix, &pen);
        if (FT_Load_Char(ft.face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER) != 0)
            continue;
        const int64_t left = slot->bitmap_left;
        const int64_t top = slot->bitmap_top;
        const int64_t rows = slot->bitmap.rows;
        const int64_t width = slot->bitmap.width;
        // Only glyphs wholly inside the image are drawn (rows <= top keeps the last row inside too).
        if (top >= 0 && top <= imageHeight && rows <= top && left >= 0 && left + width <= imageWidth) {
            const GlyphCoverage coverage(ft.library, slot->bitmap);
            if (coverage.valid()) {
                for (int64_t k = 0; k < rows; ++k) {
                    const unsigned char *src = coverage.row(static_cast<unsigned>(k));
                    uint8_t *dst = image.pixels.data() + (imageHeight - top + k) * image.pitch + left;
                    for (int64_t c = 0; c < width; ++c)
                        dst[c] &= static_cast<uint8_t>(~src[c]);
                }
            }
        }
        pen.x += slot->advance.x;
        pen.y += slot->advance.y;
    }
    return true;
}

void ComposePreview(CWaterImage &page, const CWaterImage &textImage, int alpha)
{
    const int64_t dw = static_cast<int64_t>(page.width) - textImage.width;
    const int64_t dh = static_cast<int64_t>(page.height) - textImage.height;
    const uint32_t rows = std::min(page.height, textImage.height);
    const uint32_t cols = std::min(page.width, textImage.width);
    const int64_t pageRow = dh >= 2 ? dh / 2 : 0;
    const int64_t textRow = dh >= 2 ? 0 : std::abs(dh / 2);
    const int64_t pageCol = dw >= 2 ? dw / 2 : 0;
    const int64_t textCol = dw >= 2 ? 0 : std::abs(dw / 2);
    const uint8_t ink = static_cast<uint8_t>(std::clamp(alpha * 255 / 100, 0, 255));

    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t *src = textImage.pixels.data() + (textRow + r) * textImage.pitch + textCol;
        uint8_t *dst = page.pixels.data() + (pageRow + r) * page.pitch + pageCol;
        for (uint32_t c = 0; c < cols; ++c) {
            if (src[c] == 0)
                dst[c] = ink;
        }
    }
}

bool CWatermark::preview(CWaterImage &image, unsigned width, unsigned height)
{
    if (!image.reset(width, height))
        return false;
    CWaterImage textImage;
    if (!generate(textImage))
        return false;
    ComposePreview(image, textImage, alpha);
    return true;
}

bool ParseFontListChunk(const std::string &chunk, CFont &font)
{
    if (chunk.empty())
        return false;
    const std::string line = chunk.substr(0, chunk.size() - 1); // the line feed
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string path = line.substr(0, colon);
    const std::string rest = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    const size_t restColon = rest.find(':');
    if (restColon == std::string::npos)
        return false;
    const std::string familyField = rest.substr(0, restColon);
    const std::string styleField = rest.substr(restColon + 1);

    const std::string family = familyField.substr(0, familyField.find(','));
    const size_t equals = styleField.find('=');
    const std::string styles = equals == std::string::npos ? styleField : styleField.substr(equals + 1);
    const std::string style = styles.substr(0, styles.find(','));

    if (path.empty() || style.empty() || family.empty())
        return false;
    font.path = path;
    font.style = style;
    font.family = CWatermark::s2ws(family);
    return true;
}

bool CWatermark::enum_font(std::vector<CFont *> *fonts)
{
    if (!fonts)
        return false;
    const bool ran = readFontList([fonts](const std::string &chunk) {
        CFont record;
        if (ParseFontListChunk(chunk, record))
            fonts->push_back(new CFont(record));
    });
    return ran && !fonts->empty();
}

std::string CWatermark::ws2s(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    return QString::fromStdWString(text).toUtf8().toStdString();
}

std::wstring CWatermark::s2ws(const std::string &text)
{
    if (text.empty())
        return std::wstring();
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdWString();
}

QString GetFontPath(QString family)
{
    const std::lock_guard<std::mutex> lock(s_fontPathMutex);
    if (!s_strFontPath.isEmpty())
        return s_strFontPath;

    CWatermark watermark;
    std::vector<CFont *> fonts;
    watermark.enum_font(&fonts);
    std::string taken;
    for (CFont *record : fonts) {
        if (QString::fromStdWString(record->family).contains(family))
            taken = record->path;
        delete record;
    }
    QString path = QString::fromUtf8(taken.data(), static_cast<int>(taken.size()));
    if (path.isEmpty())
        path = fontconfigBestMatch(family);
    s_strFontPath = path;
    return path;
}

void ResetFontPathCache()
{
    const std::lock_guard<std::mutex> lock(s_fontPathMutex);
    s_strFontPath.clear();
}

} // namespace Water
