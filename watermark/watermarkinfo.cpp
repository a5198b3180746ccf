#include "watermark/watermarkinfo.h"

#include "watermark/watermark.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

void useUtf8(QSettings &settings)
{
    settings.setIniCodec("UTF-8");
}

// QSettings creates missing directories when it writes; the watermark directory belongs to the
// installation, so nothing is written when it is absent.
bool watermarkDirExists()
{
    return QFileInfo(WatermarkDir()).isDir();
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
    return WatermarkDir() + QStringLiteral("/list.ini");
}

QString PrinterCfgIniPath()
{
    return WatermarkDir() + QStringLiteral("/printer_cfg.ini");
}

QList<stWatermarkInfo> ReadWatermarkInfoList()
{
    QList<stWatermarkInfo> list;
    QSettings settings(ListIniPath(), QSettings::IniFormat);
    useUtf8(settings);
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
    return list;
}

void WriteWatermarkInfoList(const QList<stWatermarkInfo> &list)
{
    QFile::remove(ListIniPath());
    if (list.isEmpty() || !watermarkDirExists())
        return;
    QSettings settings(ListIniPath(), QSettings::IniFormat);
    useUtf8(settings);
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
}

QString ReadWatermarkSelect(const QString &printerName)
{
    QSettings settings(PrinterCfgIniPath(), QSettings::IniFormat);
    useUtf8(settings);
    settings.beginGroup(QString::fromUtf8(c_szPrinterGroup));
    const QString name = settings.value(printerName).toString();
    settings.endGroup();
    return name;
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

void WriteWatermarkSelect(const QString &printerName, const stWatermarkInfo &info)
{
    CWatermark watermark;
    if (!info.text.isEmpty())
        ConfigureWatermark(watermark, info);
    // The whole name goes to set, so a NUL inside it is seen and refused rather than cut off.
    const QByteArray name = printerName.toLocal8Bit();
    watermark.set(std::string(name.constData(), static_cast<size_t>(name.size())));

    if (!watermarkDirExists())
        return;
    QSettings settings(PrinterCfgIniPath(), QSettings::IniFormat);
    useUtf8(settings);
    settings.beginGroup(QString::fromUtf8(c_szPrinterGroup));
    settings.setValue(printerName, info.name);
    settings.endGroup();
}

bool IsWatermarkInUse(const QString &name, const QStringList &printerNames)
{
    for (const QString &printer : printerNames) {
        if (ReadWatermarkSelect(printer) == name)
            return true;
    }
    return false;
}

} // namespace Water
