#pragma once

#include "core/language.h"
#include "core/printerinfo.h"
#include "flows/flow.h"
#include "watermark/watermarkinfo.h"
#include "watermark/watermarkpicture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Water {
class CWaterImage;
}

// What the user does with watermarks, without a window: the definitions list (list, add, edit, remove), the
// choice of one definition (or none) for a printer, and the preview picture. The watermark page and the
// command-line tool both call these; they only read and write files (through the shared-file unit, so every
// call ends in bounded time) and may run on any thread. Every result carries the exact text to show:
// empty when there is nothing to say, a file failure's text when a file could not be read or written.
namespace flow {

// Texts of the watermark flows.
inline constexpr const char *c_szWatermarkInvalidData = QT_TRANSLATE_NOOP("zorvex", "数据无效");
inline constexpr const char *c_szWatermarkDuplicateName = QT_TRANSLATE_NOOP("zorvex", "名称重复");
inline constexpr const char *c_szWatermarkInUse =
    QT_TRANSLATE_NOOP("zorvex", "一台或多台打印机正在使用该水印方案，无法删除");
inline constexpr const char *c_szWatermarkSetDone = QT_TRANSLATE_NOOP("zorvex", "设置成功！");
inline constexpr const char *c_szWatermarkControlText =
    QT_TRANSLATE_NOOP("zorvex", "水印名称和内容不能包含换行等控制字符！");
inline constexpr const char *c_szWatermarkControlFont =
    QT_TRANSLATE_NOOP("zorvex", "字体文件路径不能包含换行等控制字符！");
inline constexpr const char *c_szWatermarkNotFound =
    QT_TRANSLATE_NOOP("zorvex", "该水印方案不存在，请刷新列表后重试！");

// The text sizes a definition is given (the page's size field, the tool's --size).
inline constexpr int c_iWatermarkSizeMin = 1;
inline constexpr int c_iWatermarkSizeMax = 288;

// The page the preview is rendered on, in pixels (an A4 page's proportions).
inline constexpr unsigned c_uWatermarkPageWidth = 4768;
inline constexpr unsigned c_uWatermarkPageHeight = 6824;

// A new definition: every field at its default (an empty name and text, size 72).
Water::stWatermarkInfo watermarkNewDefinition();

// The definitions list as stored: Ok (empty message) with the definitions in list order, or Failed with the
// file failure's text and no definitions. No stored list is an empty one.
struct WatermarkListResult
{
    Outcome outcome;
    QList<Water::stWatermarkInfo> definitions;
    // Definitions of the stored file left out because they hold a serialised value the tool does not read
    // (see ReadWatermarkInfoList); the next change of the list drops them from the file.
    int refusedDefinitions = 0;

    bool ok() const { return outcome.ok(); }
};
WatermarkListResult watermarkList();

// Adds a definition at the end of the stored list. Invalid "数据无效" when the name or text is empty, Invalid
// c_szWatermarkControlText when either holds a control character, Invalid "名称重复" when the name is taken;
// Failed with the file failure's text when the list cannot be read or replaced. Ok with an empty message and
// the new list.
WatermarkListResult watermarkAdd(const Water::stWatermarkInfo &definition);

// Gives the stored definition named oldName a new name, text and size; its other fields keep their stored
// values. The same refusals as watermarkAdd (the definition's own name is no duplicate), and Failed
// c_szWatermarkNotFound when no definition has that name. When nothing changes, nothing is written.
WatermarkListResult watermarkEdit(const QString &oldName, const QString &name, const QString &text, int size);

// Stores definition under its name with every field: appended when no definition has the name, otherwise the
// definition of that name (the last one) takes the new fields. The same refusals as watermarkAdd. When nothing
// differs, nothing is written.
WatermarkListResult watermarkPut(const Water::stWatermarkInfo &definition);

// Removes the definition named name. Refused (Invalid, "一台或多台打印机正在使用该水印方案，无法删除") while one of
// installedPrinters (queue names) has it as its choice; Failed c_szWatermarkNotFound when no definition has it.
WatermarkListResult watermarkRemove(const QString &name, const QStringList &installedPrinters);

// The name of the definition chosen for a printer (empty: none), or Failed with the file failure's text.
struct WatermarkChoiceResult
{
    Outcome outcome;
    QString definitionName;

    bool ok() const { return outcome.ok(); }
};
WatermarkChoiceResult watermarkChoice(const QString &printerName);

// Whether the printer's model is offered watermarks: Unsupported "不支持该打印机型号！" otherwise.
Outcome watermarkPrinterCheck(const stPrinterInfo &printer);

// Applies a choice to a printer: the stored definition named definitionName (the last one of that name), or
// none for an empty name. Writes the printer's parameter file for the print path (or removes it) and records
// the choice. Unsupported for a model without watermarks; Failed c_szWatermarkNotFound for a name no definition
// has; Invalid for a text or font path with a control character; Failed with the file failure's text. Ok
// "设置成功！" only when both files were written.
Outcome watermarkUse(const stPrinterInfo &printer, const QString &definitionName);

// The page a preview is rendered on. A caller that previews again and again (the watermark page's worker) keeps
// one, so that the page's 31 MiB are allocated once; one thread at a time uses it.
class WatermarkCanvas
{
public:
    WatermarkCanvas();
    ~WatermarkCanvas();
    WatermarkCanvas(const WatermarkCanvas &) = delete;
    WatermarkCanvas &operator=(const WatermarkCanvas &) = delete;

    Water::CWaterImage &page() { return *m_page; }

private:
    std::unique_ptr<Water::CWaterImage> m_page;
};

// The preview of a definition: rendered on a c_uWatermarkPageWidth x c_uWatermarkPageHeight page and reduced to
// width x height grey levels. A null picture when it cannot be rendered (empty text, no font). Takes seconds for
// a large text; run it off the GUI thread. The first form renders on the canvas given, the second on one of
// its own.
Water::GreyPicture watermarkPreview(const Water::stWatermarkInfo &definition, int width, int height,
                                    WatermarkCanvas &canvas);
Water::GreyPicture watermarkPreview(const Water::stWatermarkInfo &definition, int width, int height);

} // namespace flow
