#include "watermark/watermarkinfo.h"

#include "watermark/watermark.h"

#include "core/privateini.h"

#include <QSettings>

#include <cerrno>
#include <memory>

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

zorvex::FileError privateCopyError(const QString &what)
{
    zorvex::FileError error;
    error.kind = zorvex::FileError::Failed;
    error.code = EIO;
    error.reason = what;
    return error;
}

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

zorvex::FileError writeIni(const char *name, zorvex::PrivateIni &ini)
{
    QByteArray contents;
    if (!ini.contents(contents))
        return privateCopyError(QStringLiteral("format %1").arg(QString::fromLatin1(name)));
    return zorvex::writeSharedFile(WatermarkDir(), QString::fromLatin1(name), contents, c_uIniFileMode);
}

// The choice of every printer in printer_cfg.ini, or the error that prevented reading it.
zorvex::FileError readChoices(std::unique_ptr<zorvex::PrivateIni> &ini)
{
    QByteArray contents;
    const zorvex::FileError error = readIni(c_szPrinterCfgIni, contents);
    if (!error.ok())
        return error;
    ini = std::make_unique<zorvex::PrivateIni>(contents);
    if (!ini->isValid())
        return privateCopyError(QStringLiteral("private copy of %1").arg(QString::fromLatin1(c_szPrinterCfgIni)));
    ini->settings().beginGroup(QString::fromUtf8(c_szPrinterGroup));
    return zorvex::FileError();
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

QList<stWatermarkInfo> ReadWatermarkInfoList(zorvex::FileError *error)
{
    QList<stWatermarkInfo> list;
    QByteArray contents;
    zorvex::FileError result = readIni(c_szListIni, contents);
    if (result.ok() && !contents.isEmpty()) {
        zorvex::PrivateIni ini(contents);
        if (!ini.isValid()) {
            result = privateCopyError(QStringLiteral("private copy of %1").arg(QString::fromLatin1(c_szListIni)));
        } else {
            QSettings &settings = ini.settings();
            const QStringList groups = settings.childGroups(); // sorted as text: "10" before "2"
            for (const QString &group : groups) {
                stWatermarkInfo info;
                GetInitInfo(info);
                settings.beginGroup(group);
                info.name = settings.value(QStringLiteral("name")).toString();
                info.text = settings.value(QStringLiteral("text")).toString();
                info.font = settings.value(QStringLiteral("font"), info.font).toString();
                info.form = settings.value(QStringLiteral("form"), info.form).toString();
                info.size = settings.value(QStringLiteral("size"), info.size).toInt();
                info.density = settings.value(QStringLiteral("density"), info.density).toInt();
                info.angle = settings.value(QStringLiteral("angle"), info.angle).toInt();
                info.pos = settings.value(QStringLiteral("pos"), info.pos).toInt();
                settings.endGroup();
                if (!info.name.isEmpty() && !info.text.isEmpty())
                    list.append(info);
            }
        }
    }
    if (error)
        *error = result;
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
    zorvex::PrivateIni ini{QByteArray()};
    if (!ini.isValid())
        return privateCopyError(QStringLiteral("private copy of %1").arg(QString::fromLatin1(c_szListIni)));
    QSettings &settings = ini.settings();
    int number = 1;
    for (const stWatermarkInfo &info : list) {
        settings.beginGroup(QString::number(number));
        settings.setValue(QStringLiteral("name"), info.name);
        settings.setValue(QStringLiteral("text"), info.text);
        settings.setValue(QStringLiteral("font"), info.font);
        settings.setValue(QStringLiteral("form"), info.form);
        settings.setValue(QStringLiteral("size"), info.size);
        settings.setValue(QStringLiteral("density"), info.density);
        settings.setValue(QStringLiteral("angle"), info.angle);
        settings.setValue(QStringLiteral("pos"), info.pos);
        settings.endGroup();
        ++number;
    }
    // The old file stays in place until the new one replaces it.
    return writeIni(c_szListIni, ini);
}

QString ReadWatermarkSelect(const QString &printerName, zorvex::FileError *error)
{
    std::unique_ptr<zorvex::PrivateIni> ini;
    const zorvex::FileError result = readChoices(ini);
    if (error)
        *error = result;
    if (!result.ok())
        return QString();
    return ini->settings().value(printerName).toString();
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
    std::unique_ptr<zorvex::PrivateIni> ini;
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

    ini->settings().setValue(printerName, info.name);
    ini->settings().endGroup();
    return writeIni(c_szPrinterCfgIni, *ini);
}

bool IsWatermarkInUse(const QString &name, const QStringList &printerNames, zorvex::FileError *error)
{
    std::unique_ptr<zorvex::PrivateIni> ini;
    const zorvex::FileError result = readChoices(ini);
    if (error)
        *error = result;
    if (!result.ok())
        return true;
    for (const QString &printer : printerNames) {
        if (ini->settings().value(printer).toString() == name)
            return true;
    }
    return false;
}

} // namespace Water
