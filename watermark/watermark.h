#pragma once

#include "core/safefile.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Watermark renderer: writes the per-printer parameter file that the driver's print path reads, draws the
// watermark text with FreeType for the preview, and finds font files through the font configuration.
namespace Water {

// An 8-bit grey bitmap, row 0 at the top; 255 is white paper, 0 full ink. An empty image has all three
// numbers 0 and no pixels.
class CWaterImage
{
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0; // bytes per row: width rounded up to a multiple of 4
    std::vector<uint8_t> pixels;

    // Replaces the pixels with a white w x h bitmap; false (and empty) when they cannot be allocated.
    bool reset(uint32_t w, uint32_t h);
    void clear();
};

// One installed font as the font configuration lists it.
class CFont
{
public:
    std::string path;    // font file path
    std::string style;   // first style name
    std::wstring family; // first family name
};

// One watermark's parameters. Callers keep size an even value from 12 to 600, angle within -90..90 and
// alpha within 0..100; the renderer does not check the ranges.
class CWatermark
{
public:
    std::wstring text;  // one element per Unicode code point
    std::string font;   // path of the font file
    int32_t angle = 45; // degrees, counter-clockwise
    int32_t size = 72;  // em height in pixels
    int32_t alpha = 50; // grey level of the preview text, 0 black .. 100 white

    // Writes the printer's parameter file from the current parameters, or removes it when text is empty.
    // Fails for a null or unsafe printer name, for a text or font path holding a control character (a line
    // feed would forge lines of the file), when the watermark directory does not exist or cannot be trusted,
    // and when the file cannot be replaced; error (when given) then says why. The file is replaced whole,
    // mode 0644, never written through a link or into another user's file.
    bool set(const char *printerName);
    bool set(const std::string &printerName);
    bool set(const std::string &printerName, zorvex::FileError *error);

    // Renders the text into a bitmap just large enough for it, with a blank 64-pixel margin at the top and
    // right edges.
    bool generate(CWaterImage &image);

    // Renders the text centred on a white width x height page; only full-ink pixels are shown, at the
    // alpha grey level.
    bool preview(CWaterImage &image, unsigned width, unsigned height);

    // Appends one record per font listed by fc-list; the caller owns and deletes the records.
    bool enum_font(std::vector<CFont *> *fonts);

    // Conversions between Unicode code points and UTF-8; invalid input becomes U+FFFD.
    static std::string ws2s(const std::wstring &text);
    static std::wstring s2ws(const std::string &text);
};

// Path of the parameter file of a printer: "<prefix>watermark/<name>_wm.dat". False (path unchanged) when
// the watermark directory does not exist or the name could leave it (holds '/' or NUL, or is "." or "..").
bool GetCfgPath(std::string printerName, std::string &path);

// True when text holds a C0 control character (line feed, carriage return, NUL, tab, ...) or DEL: such a text
// cannot be kept in one line of the parameter file.
bool HasControlCharacters(const QString &text);
bool HasControlCharacters(const std::string &text);
bool HasControlCharacters(const std::wstring &text);

// Directory of the watermark files under the install prefix, without a trailing '/'.
QString WatermarkDir();

// Path of the font file for a family name: the last listed font whose first family name contains family;
// when none does, the font that fontconfig itself picks for that family with Chinese coverage. The first
// path found is cached for the whole process and returned for every later family, so fc-list runs once.
// Safe to call from the GUI thread and the preview worker at once.
QString GetFontPath(QString family);

// Forgets the cached font path. The product never calls it; tests use it to start each lookup afresh.
void ResetFontPathCache();

// One chunk of fc-list output (a line with its line feed) parsed into a record; false when the line does
// not have the expected shape.
bool ParseFontListChunk(const std::string &chunk, CFont &font);

// Places an already rendered text image centred on a page (cropping it centred when it is larger) and marks
// the page wherever the text image has full ink with alpha * 255 / 100.
void ComposePreview(CWaterImage &page, const CWaterImage &textImage, int alpha);

} // namespace Water
