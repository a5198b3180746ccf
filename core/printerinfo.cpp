#include "core/printerinfo.h"

#include "core/paths.h"

#include <QFileInfo>
#include <QSettings>

namespace {
// Count is read as written, but a value far above the groups present would only add empty records; stop a
// little past the last group so a corrupt Count cannot make the loop or the list unbounded.
constexpr int c_iCountMargin = 16;
} // namespace

void InitStPrinterInfo(stPrinterInfo &info)
{
    info.Name.clear();
    info.Model.clear();
    info.ConnectType = 0;
    info.Port.clear();
    info.URI.clear();
}

namespace zorvex {

QString printerListPath()
{
    return installPrefix() + QStringLiteral("cfg/printerlist.ini");
}

QList<stPrinterInfo> readPrinterList(const QString &path)
{
    QList<stPrinterInfo> list;
    if (!QFileInfo::exists(path))
        return list;

    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const int count = settings.value(QStringLiteral("Main/Count")).toInt();
    const int limit = qMin(count, settings.childGroups().size() + c_iCountMargin);
    for (int i = 0; i < limit; ++i) {
        stPrinterInfo info;
        InitStPrinterInfo(info);
        settings.beginGroup(QStringLiteral("printer_%1").arg(i));
        info.Name = settings.value(QStringLiteral("Name")).toString();
        info.Model = settings.value(QStringLiteral("Model")).toString();
        info.ConnectType = settings.value(QStringLiteral("ConnectType")).toInt();
        info.Port = settings.value(QStringLiteral("Port")).toString();
        info.URI = settings.value(QStringLiteral("URI")).toString();
        settings.endGroup();
        list.append(info);
    }
    return list;
}

} // namespace zorvex
