#include "app/startup.h"

#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QProcess>
#include <QStringList>

namespace {
constexpr int c_iProcessNameLength = 15; // ps shows command names cut to 15 characters
constexpr int c_iPsTimeoutMs = 5000;     // ps lists the processes at once; never wait longer than this
} // namespace

int CountProcessMatches(const QByteArray &psListing, const QString &name)
{
    const QString wanted = name.left(c_iProcessNameLength);
    int count = 0;
    for (const QByteArray &rawLine : psListing.split('\n')) {
        const int nul = rawLine.indexOf('\0');
        const QString line = QString::fromLocal8Bit(nul < 0 ? rawLine : rawLine.left(nul));
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 4)
            continue;
        if (parts.at(3).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

bool CheckIsRunning()
{
    QDir().mkpath(zorvex::installPrefix() + QStringLiteral("tool/"));

    // ps is run directly and read in-process: no shell ever sees the executable's name.
    QProcess ps;
    ps.start(QStringLiteral("ps"), {QStringLiteral("-A")}, QIODevice::ReadOnly);
    if (!ps.waitForFinished(c_iPsTimeoutMs)) {
        ps.kill();
        ps.waitForFinished();
        return false;
    }
    return CountProcessMatches(ps.readAllStandardOutput(), QCoreApplication::applicationName()) > 1;
}

QString ApplicationFontFamily()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Arial.ttf"));
    if (id == -1)
        return QStringLiteral("Arial");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QStringLiteral("Arial") : families.first();
}

QString ApplicationStyleSheet(const QString &family)
{
    return QStringLiteral("QWidget { font-family: '") + family + QStringLiteral("'; font-size: 10pt; }");
}
