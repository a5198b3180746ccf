#pragma once

#include <QString>
#include <QStringList>

// Fixed paths of the system. Each executable links exactly one definition of these functions (the product
// variants, the demo and the test programs each their own), so the paths are chosen at link time and the
// product has no runtime setting for them.
namespace zorvex {

// Install prefix below which every file of the system lives; always ends with '/'.
QString installPrefix();

// Directories that may hold the log database, in lookup order; the first existing one is used.
QStringList auditDatabaseDirs();

// The user's own directory for the log database, used when none of auditDatabaseDirs() exists (made 0700 when
// missing): one per user and product variant.
QString userDatabaseDir();

} // namespace zorvex
