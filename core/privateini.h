#pragma once

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace zorvex {

// An INI file's bytes under the settings class, on a private copy in a directory of the user's own (mode 0700).
// The settings class follows links, renames over targets and leaves lock files, none of which may happen in a
// shared directory: files there are read and written as bytes through SharedDir (core/safefile.h), and only the
// copy is parsed or formatted here.
class PrivateIni
{
public:
    explicit PrivateIni(const QByteArray &contents);

    bool isValid() const { return m_settings != nullptr; }
    QSettings &settings() { return *m_settings; }

    // The file as the settings class writes it.
    bool contents(QByteArray &bytes);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace zorvex
