#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace Water {

class CWatermark;

// One watermark definition as the user keeps it in the definitions list.
struct stWatermarkInfo
{
    QString name; // unique within the list
    QString text;
    QString font;        // family name, looked up with GetFontPath
    QString form;        // style name; carried along, used by nothing
    int32_t size = 0;    // text size; the renderer draws it at twice this pixel height
    int32_t density = 0; // grey level 0..100 (the renderer's alpha)
    int32_t angle = 0;   // degrees counter-clockwise, -90..90
    int32_t pos = 0;     // carried along, used by nothing
};

// Sets every field to the default of a new definition.
void GetInitInfo(stWatermarkInfo &info);

// "<prefix>watermark/list.ini" and "<prefix>watermark/printer_cfg.ini".
QString ListIniPath();
QString PrinterCfgIniPath();

// The definitions of list.ini, in the text order of their group names; groups without a name or a text
// are dropped. A missing file gives an empty list.
QList<stWatermarkInfo> ReadWatermarkInfoList();

// Rewrites list.ini from the list, groups numbered from 1 in list order; an empty list removes the file.
void WriteWatermarkInfoList(const QList<stWatermarkInfo> &list);

// The definition name chosen for a printer, or an empty string.
QString ReadWatermarkSelect(const QString &printerName);

// Applies a choice: writes (or, for an empty text, removes) the printer's parameter file and records the
// definition's name for the printer. Neither failure is reported; the choice is recorded regardless.
void WriteWatermarkSelect(const QString &printerName, const stWatermarkInfo &info);

// Sets the renderer from a definition; values outside the renderer's ranges leave its defaults.
void ConfigureWatermark(CWatermark &watermark, const stWatermarkInfo &info);

// True when one of the printers has the definition named name as its choice (exact comparison).
bool IsWatermarkInUse(const QString &name, const QStringList &printerNames);

} // namespace Water
