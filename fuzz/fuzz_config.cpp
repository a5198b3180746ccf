#include "core/paths.h"

#include <QDir>
#include <QTemporaryDir>

// Fixed paths of the fuzz programs: one private temporary prefix per process.
namespace zorvex {

QString installPrefix()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zorvex-fuzz-XXXXXX"));
    return dir.path() + QLatin1Char('/');
}

QStringList auditDatabaseDirs()
{
    return {installPrefix() + QStringLiteral("auditlog")};
}

QString userDatabaseDir()
{
    return installPrefix() + QStringLiteral("userdata");
}

} // namespace zorvex
