#include "core/paths.h"

#include "core/userdata.h"

#include <QDir>

// Fixed paths of one executable; the build sets ZORVEX_INSTALL_PREFIX (and, for the demo, the database
// directory) per executable.
namespace zorvex {

QString installPrefix()
{
    return QStringLiteral(ZORVEX_INSTALL_PREFIX);
}

QStringList auditDatabaseDirs()
{
#ifdef ZORVEX_AUDIT_DB_DIR
    return {QStringLiteral(ZORVEX_AUDIT_DB_DIR)};
#else
    return {QStringLiteral("/opt/marlo/marlo-printer-r610/auditlog"),
            QStringLiteral("/opt/marlo/marlo-printer-r630/auditlog"),
            QStringLiteral("/opt/marlo/marlo-printer-r640/auditlog")};
#endif
}

QString userDatabaseDir()
{
    // Named like the variant's install prefix, so the two variants of one user keep their records apart.
    const QString home = userDataHome();
    return home.isEmpty() ? QString() : home + QLatin1Char('/') + QDir(installPrefix()).dirName();
}

} // namespace zorvex
