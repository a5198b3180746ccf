/*
 * Supplies the zorvex path functions for test programs, rooting every path at a prefix held in a
 * static string that always ends in '/', so names such as "db1" are appended directly.
 * installPrefix creates a temporary prefix on first use unless a test has already set one.
 */
#include "tests/support/testprefix.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::unique_ptr<QTemporaryDir>> &prefixes()
{
    // Every temporary directory made is kept here until exit, so earlier prefixes are not deleted
    // when a test switches to a new one.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    return dirs;
}

QString &currentPrefix()
{
    static QString prefix;
    return prefix;
}
} // namespace

namespace zorvex {

QString installPrefix()
{
    if (currentPrefix().isEmpty())
        testsupport::freshInstallPrefix();
    return currentPrefix();
}

QStringList auditDatabaseDirs()
{
    return {installPrefix() + QStringLiteral("db1"), installPrefix() + QStringLiteral("db2"),
            installPrefix() + QStringLiteral("db3")};
}

// Per user under the prefix, as the product's is per user under the home directory.
QString userDatabaseDir()
{
    // With effective uid 1000 this is <prefix>home-1000/.local/share/zorvex-printer-test.
    return installPrefix() + QStringLiteral("home-%1/.local/share/zorvex-printer-test").arg(::geteuid());
}

} // namespace zorvex

namespace testsupport {

QString freshInstallPrefix()
{
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zorvex-prefix-XXXXXX"));
    currentPrefix() = dir->path() + QLatin1Char('/');
    prefixes().push_back(std::move(dir));
    return currentPrefix();
}

void useInstallPrefix(const QString &prefix)
{
    currentPrefix() = prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/');
}

void writePrinterList(const QByteArray &iniText)
{
    const QString dir = zorvex::installPrefix() + QStringLiteral("cfg");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/printerlist.ini"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(iniText);
}

} // namespace testsupport
