#pragma once

#include <QFile>
#include <QString>

namespace zorvex {

// Opens path like QFile::open(mode), but never through a symbolic link: the directories the tool writes
// into are shared by all users, so a link planted under one of its fixed file names must not redirect a
// read or write elsewhere. New files get mode 0666 less the umask. Returns false when path is a link.
bool openNoFollow(QFile &file, const QString &path, QIODevice::OpenMode mode);

} // namespace zorvex
