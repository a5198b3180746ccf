#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

namespace zorvex {

// The INI files under the install prefix (watermark/list.ini, watermark/printer_cfg.ini, cfg/printerlist.ini),
// read and written in the settings class's INI format with UTF-8 text, straight from and to the bytes the
// shared-file unit reads and writes: no temporary copy, and no variant deserialisation. The print path and
// the driver read and write these files with that class, so the bytes written are the ones it writes:
//
// - "[group]" lines, keys and group names with its %XX / %UXXXX escapes, values with its backslash escapes,
//   quotes around a value holding ';', ',' or '=' or beginning or ending with a space, a leading '@' doubled;
// - groups set anew first, in text order, then the groups read in the order they were first met; keys sorted
//   within a group;
// - every character as UTF-8, also those outside the Basic Multilingual Plane (the class's UTF-8 codec, used
//   one UTF-16 unit at a time, drops those); half a surrogate pair, which has no UTF-8 form, and U+FEFF, which
//   UTF-8 readers drop as a byte order mark, as \x escapes.
//
// A value holding a serialised object ("@Variant(", "@ByteArray(" and the class's other '@' types) is not
// decoded: it is refused and reads as missing, and the next write leaves it out. The reader is a single pass
// over the bytes with no recursion, so any file within the callers' size cap reads in linear time.
class IniFile
{
public:
    // Parses bytes; what cannot be read is skipped (see refusedKeys()).
    static IniFile parse(const QByteArray &bytes);

    // Keys "group/name" whose values were refused, in file order.
    const QStringList &refusedKeys() const { return m_refused; }

    // Every key, "group/name", sorted.
    QStringList keys() const;
    // Top-level group names, sorted as text ("10" before "2").
    QStringList childGroups() const;
    // key is "group/name" (or "name" for a key outside any group).
    bool contains(const QString &key) const;
    // The value as text; a list of values (commas outside quotes) is no text and reads as empty.
    QString value(const QString &key, const QString &defaultValue = QString()) const;
    // The value as a decimal number: 0 when it is not one, defaultValue when it is missing.
    int intValue(const QString &key, int defaultValue) const;

    void setValue(const QString &key, const QString &value);
    void setValue(const QString &key, int value) { setValue(key, QString::number(value)); }

    // The whole file.
    QByteArray toBytes() const;

private:
    struct Entry
    {
        QString text;
        QStringList list;
        bool isList = false;
        int position = -1; // order of the group's first key in the file read, -1 for keys set afterwards
    };
    std::map<QString, Entry> m_entries; // by full key
    QStringList m_refused;
};

} // namespace zorvex
