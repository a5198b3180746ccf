#include "watermark/watermarkinfo.h"

#include "watermark/watermark.h"

#include "core/inifile.h"

namespace Water {

namespace {

// Defaults of a new definition.
const char c_szDefaultFont[] = "宋体";
const char c_szDefaultForm[] = "常规";
constexpr int32_t c_iDefaultSize = 72;
constexpr int32_t c_iDefaultDensity = 10;
constexpr int32_t c_iDefaultAngle = 45;
constexpr int32_t c_iDefaultPos = 0;

// Ranges the renderer accepts; anything else keeps its default.
constexpr int64_t c_iMinPixelSize = 12;
constexpr int64_t c_iMaxPixelSize = 600;
constexpr int32_t c_iMinAngle = -90;
constexpr int32_t c_iMaxAngle = 90;
constexpr int32_t c_iMinAlpha = 0;
constexpr int32_t c_iMaxAlpha = 100;

const char c_szPrinterGroup[] = "Printer";

const char c_szListIni[] = "list.ini";
const char c_szPrinterCfgIni[] = "printer_cfg.ini";
// A list of definitions or of printers' choices is a few KiB; a larger file is none of the tool's.
constexpr qint64 c_llMaxIniSize = 1024 * 1024;
// The print path reads the files under its own account; watermarks are no secret.
constexpr mode_t c_uIniFileMode = 0644;

// Reads one of the INI files; a missing file reads as empty, a missing directory is an error (nothing can be
// stored either).
zorvex::FileError readIni(const char *name, QByteArray &contents)
{
    contents.clear();
    const zorvex::SharedDir dir(WatermarkDir());
    if (!dir.isOpen())
        return dir.error();
    zorvex::FileError error = dir.read(QString::fromLatin1(name), contents, c_llMaxIniSize);
    if (error.missing())
        error = zorvex::FileError();
    return error;
}

zorvex::FileError writeIni(const char *name, const zorvex::IniFile &ini)
{
    return zorvex::writeSharedFile(WatermarkDir(), QString::fromLatin1(name), ini.toBytes(), c_uIniFileMode);
}

// The choice of every printer in printer_cfg.ini, or the error that prevented reading it.
zorvex::FileError readChoices(zorvex::IniFile &ini)
{
    QByteArray contents;
    const zorvex::FileError error = readIni(c_szPrinterCfgIni, contents);
    if (error.ok())
        ini = zorvex::IniFile::parse(contents);
    return error;
}

QString choiceKey(const QString &printerName)
{
    return QLatin1String(c_szPrinterGroup) + QLatin1Char('/') + printerName;
}

} // namespace

void GetInitInfo(stWatermarkInfo &info)
{
    info.name.clear();
    info.text.clear();
    info.font = QString::fromUtf8(c_szDefaultFont);
    info.form = QString::fromUtf8(c_szDefaultForm);
    info.size = c_iDefaultSize;
    info.density = c_iDefaultDensity;
    info.angle = c_iDefaultAngle;
    info.pos = c_iDefaultPos;
}

QString ListIniPath()
{
    return WatermarkDir() + QLatin1Char('/') + QLatin1String(c_szListIni);
}

QString PrinterCfgIniPath()
{
    return WatermarkDir() + QLatin1Char('/') + QLatin1String(c_szPrinterCfgIni);
}

QList<stWatermarkInfo> ReadWatermarkInfoList(zorvex::FileError *error, int *refused)
{
    QList<stWatermarkInfo> list;
    QByteArray contents;
    const zorvex::FileError result = readIni(c_szListIni, contents);
    int refusedGroups = 0;
    if (result.ok() && !contents.isEmpty()) {
        const zorvex::IniFile ini = zorvex::IniFile::parse(contents);
        QStringList badGroups;
        for (const QString &key : ini.refusedKeys())
            badGroups << key.section(QLatin1Char('/'), 0, 0);
        badGroups.removeDuplicates();
        refusedGroups = badGroups.size();
        for (const QString &group : ini.childGroups()) { // sorted as text: "10" before "2"
            if (badGroups.contains(group))
                continue;
            stWatermarkInfo info;
            GetInitInfo(info);
            const QString prefix = group + QLatin1Char('/');
            info.name = ini.value(prefix + QStringLiteral("name"));
            info.text = ini.value(prefix + QStringLiteral("text"));
            info.font = ini.value(prefix + QStringLiteral("font"), info.font);
            info.form = ini.value(prefix + QStringLiteral("form"), info.form);
            info.size = ini.intValue(prefix + QStringLiteral("size"), info.size);
            info.density = ini.intValue(prefix + QStringLiteral("density"), info.density);
            info.angle = ini.intValue(prefix + QStringLiteral("angle"), info.angle);
            info.pos = ini.intValue(prefix + QStringLiteral("pos"), info.pos);
            if (!info.name.isEmpty() && !info.text.isEmpty())
                list.append(info);
        }
    }
    if (error)
        *error = result;
    if (refused)
        *refused = refusedGroups;
    return list;
}

zorvex::FileError WriteWatermarkInfoList(const QList<stWatermarkInfo> &list)
{
    if (list.isEmpty()) {
        const zorvex::SharedDir dir(WatermarkDir());
        zorvex::FileError error = dir.remove(QString::fromLatin1(c_szListIni));
        if (error.missing() && dir.isOpen())
            error = zorvex::FileError();
        return error;
    }
    zorvex::IniFile ini;
    int number = 1;
    for (const stWatermarkInfo &info : list) {
        const QString prefix = QString::number(number) + QLatin1Char('/');
        ini.setValue(prefix + QStringLiteral("name"), info.name);
        ini.setValue(prefix + QStringLiteral("text"), info.text);
        ini.setValue(prefix + QStringLiteral("font"), info.font);
        ini.setValue(prefix + QStringLiteral("form"), info.form);
        ini.setValue(prefix + QStringLiteral("size"), info.size);
        ini.setValue(prefix + QStringLiteral("density"), info.density);
        ini.setValue(prefix + QStringLiteral("angle"), info.angle);
        ini.setValue(prefix + QStringLiteral("pos"), info.pos);
        ++number;
    }
    // The old file stays in place until the new one replaces it.
    return writeIni(c_szListIni, ini);
}

QString ReadWatermarkSelect(const QString &printerName, zorvex::FileError *error)
{
    zorvex::IniFile ini;
    const zorvex::FileError result = readChoices(ini);
    if (error)
        *error = result;
    if (!result.ok())
        return QString();
    return ini.value(choiceKey(printerName));
}

void ConfigureWatermark(CWatermark &watermark, const stWatermarkInfo &info)
{
    watermark.text = info.text.toStdWString();
    watermark.font = GetFontPath(info.font).toLocal8Bit().toStdString();
    const int64_t pixelSize = 2 * static_cast<int64_t>(info.size);
    if (pixelSize >= c_iMinPixelSize && pixelSize <= c_iMaxPixelSize)
        watermark.size = static_cast<int32_t>(pixelSize);
    if (info.angle >= c_iMinAngle && info.angle <= c_iMaxAngle)
        watermark.angle = info.angle;
    if (info.density >= c_iMinAlpha && info.density <= c_iMaxAlpha)
        watermark.alpha = info.density;
}

zorvex::FileError WriteWatermarkSelect(const QString &printerName, const stWatermarkInfo &info)
{
    // Read first: a choice file that cannot be read is not replaced by one that has lost the other printers.
    zorvex::IniFile ini;
    zorvex::FileError error = readChoices(ini);
    if (!error.ok())
        return error;

    CWatermark watermark;
    if (!info.text.isEmpty())
        ConfigureWatermark(watermark, info);
    // The whole name goes to set, so a NUL inside it is seen and refused rather than cut off.
    const QByteArray name = printerName.toLocal8Bit();
    if (!watermark.set(std::string(name.constData(), static_cast<size_t>(name.size())), &error))
        return error;

    ini.setValue(choiceKey(printerName), info.name);
    return writeIni(c_szPrinterCfgIni, ini);
}

bool IsWatermarkInUse(const QString &name, const QStringList &printerNames, zorvex::FileError *error)
{
    zorvex::IniFile ini;
    const zorvex::FileError result = readChoices(ini);
    if (error)
        *error = result;
    if (!result.ok())
        return true;
    for (const QString &printer : printerNames) {
        if (ini.value(choiceKey(printer)) == name)
            return true;
    }
    return false;
}

} // namespace Water
