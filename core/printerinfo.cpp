#include "core/printerinfo.h"

#include "core/paths.h"
#include "core/inifile.h"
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
    // FIFO, no file another user may change), parsed from those bytes. A missing or refused list lists nothing.
    const QFileInfo where(path);
    QByteArray contents;
    if (!zorvex::readSharedFile(where.path(), where.fileName(), contents, c_llMaxListSize).ok())
        return list;
    const IniFile ini = IniFile::parse(contents);
    const int count = ini.intValue(QStringLiteral("Main/Count"), 0);
    const int limit = qMin(count, ini.childGroups().size() + c_iCountMargin);
    for (int i = 0; i < limit; ++i) {
        stPrinterInfo info;
        InitStPrinterInfo(info);
        const QString group = QStringLiteral("printer_%1/").arg(i);
        info.Name = ini.value(group + QStringLiteral("Name"));
        info.Model = ini.value(group + QStringLiteral("Model"));
        info.ConnectType = ini.intValue(group + QStringLiteral("ConnectType"), 0);
        info.Port = ini.value(group + QStringLiteral("Port"));
        info.URI = ini.value(group + QStringLiteral("URI"));
        list.append(info);
    }
    return list;
}

} // namespace zorvex
