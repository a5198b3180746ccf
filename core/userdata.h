#pragma once

#include "core/safefile.h"

#include <QString>

// The user's own data directory, for what the tool keeps per user (the log database when the installation has
// no database directory).
namespace zorvex {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share (the home directory from the password
// database when HOME is not set). Without a trailing '/'; empty when no home directory is known.
QString userDataHome();

// Makes dir when it is missing (its missing parents with the usual modes, dir itself 0700) and checks it: a
// directory that is not a link, owned by the caller, and that nobody else can write. None of these is repaired.
FileError ensurePrivateDir(const QString &dir);

} // namespace zorvex
