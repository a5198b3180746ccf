#include "core/printerinfo.h"

#include "core/paths.h"
#include "core/privateini.h"
#include "core/safefile.h"

#include <QFileInfo>

namespace {
// Count is read as written, but a value far above the groups present would only add empty records; stop a
// little past the last group so a corrupt Count cannot make the loop or the list unbounded.
constexpr int c_iCountMargin = 16;
// A list of a few printers is a few KiB; a larger file is none of the driver's.
constexpr qint64 c_llMaxListSize = 1024 * 1024;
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
    // The list lies under the install prefix: read as bytes through the shared-directory checks (no link, no
    // FIFO, no file another user may change), parsed on a private copy. A missing or refused list lists nothing.
    const QFileInfo where(path);
    QByteArray contents;
    if (!zorvex::readSharedFile(where.path(), where.fileName(), contents, c_llMaxListSize).ok())
        return list;
    PrivateIni ini(contents);
    if (!ini.isValid())
        return list;
    QSettings &settings = ini.settings();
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
