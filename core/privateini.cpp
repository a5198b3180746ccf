/*
 * Keeps INI bytes on a private temporary copy so QSettings can parse and rewrite them, then reads
 * the rewritten bytes back.
 */
#include "core/privateini.h"

#include <QFile>

namespace zorvex {

PrivateIni::PrivateIni(const QByteArray &contents)
{
    // On any failure here m_settings stays null and isValid() is false; contents() dereferences
    // it, so it needs isValid().
    if (!m_dir.isValid())
        return;
    const QString path = m_dir.filePath(QStringLiteral("copy.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return;
    file.close();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_settings->setIniCodec("UTF-8");
}

bool PrivateIni::contents(QByteArray &bytes)
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return false;
    QFile file(m_settings->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

} // namespace zorvex
