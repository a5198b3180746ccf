#pragma once

#include "core/safefile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Storage of the watermark definitions (list.ini) and of the per-printer choice (printer_cfg.ini) in the shared
// watermark directory. Both are INI files in the settings class's format (UTF-8, core/inifile.h), parsed from
// and formatted to the bytes that the shared-file unit reads and replaces, so no link, FIFO or another user's
// file under those names is ever followed, and a failed write leaves the old file whole.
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
// are dropped. A missing file gives an empty list and no error; a missing directory, or a file that cannot be
// read or is refused, gives an empty list and the error. A group holding a serialised value (which the tool
// never writes) is left out too, and counted in refused; the next write drops it from the file.
QList<stWatermarkInfo> ReadWatermarkInfoList(zorvex::FileError *error = nullptr, int *refused = nullptr);

// Replaces list.ini with the list, groups numbered from 1 in list order; an empty list removes the file.
zorvex::FileError WriteWatermarkInfoList(const QList<stWatermarkInfo> &list);

// The definition name chosen for a printer, or an empty string (also on an error, which error then holds; a
// missing file is no error).
QString ReadWatermarkSelect(const QString &printerName, zorvex::FileError *error = nullptr);

// Applies a choice: writes (or, for an empty text, removes) the printer's parameter file, then records the
// definition's name for the printer in printer_cfg.ini, keeping the other printers' choices. Stops at the first
// failure and returns it: a choice that cannot be recorded whole is not reported as made.
zorvex::FileError WriteWatermarkSelect(const QString &printerName, const stWatermarkInfo &info);

// Sets the renderer from a definition; values outside the renderer's ranges leave its defaults.
void ConfigureWatermark(CWatermark &watermark, const stWatermarkInfo &info);

// True when one of the printers has the definition named name as its choice (exact comparison). When the
// choice file cannot be read, error holds why and the answer is true: nothing is known to be free.
bool IsWatermarkInUse(const QString &name, const QStringList &printerNames, zorvex::FileError *error = nullptr);

} // namespace Water
