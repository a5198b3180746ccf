/*
 * Reads and writes INI text in the layout of the settings class. parse splits the bytes into
 * logical lines with readLine, turns each group header into a key prefix, unescapes keys and
 * values, and stores each entry under its full key ("group/key") with the number of its group's
 * first appearance. Values in a serialised-object form are dropped and their keys listed in
 * m_refused; "@Invalid()" values are dropped silently. Lookups and setValue normalise keys by
 * dropping empty parts. toBytes groups the entries by the first part of their keys, orders the
 * groups by that position and writes escaped keys and values that parse reads back.
 */
#include "core/inifile.h"

#include <QMap>

#include <algorithm>
#include <vector>

namespace zorvex {

namespace {

const char c_szHexDigits[] = "0123456789ABCDEF";

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

bool isSpecial(char ch)
{
    // The characters readLine has to look at; any other byte is passed over in one step.
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// One logical line: leading white space and comment lines skipped; a quoted part and a backslash before a line
// break continue it over line breaks; an unquoted ';' ends it. equalsPos is the first unquoted '=' or -1.
// Returns false at the end of the data.
bool readLine(const QByteArray &data, int &pos, int &lineStart, int &lineLen, int &equalsPos)
{
    const int size = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = pos;
    while (lineStart < size && isSpace(data.at(lineStart)))
        ++lineStart;
    int i = lineStart;
    while (i < size) {
        char ch = data.at(i);
        if (!isSpecial(ch)) {
            ++i;
            continue;
        }
        ++i;
        if (ch == '=') {
            // i is already past the character, so its position is i - 1; a '=' in quotes or after
            // the first one belongs to the value.
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // A break right at lineStart moves the start on; any other break ends the line unless
            // it is inside quotes.
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                // Stepping back leaves pos on the break, which the next call skips as leading
                // white space.
                --i;
                break;
            }
        } else if (ch == '\\') {
            // The backslash takes the next byte with it, so an escaped '"', ';', '=' or line break
            // has no effect here and the line goes on; a CR LF or LF CR after it counts as one
            // break.
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ';' at the start of a line makes the whole line a comment: it is skipped with the
            // white space after it, and the scan goes on from there.
            if (i == lineStart + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                // An unquoted ';' inside a line ends it and is left at pos, so the next call sees
                // it at its start and skips the rest as a comment: "a=1 ;x" gives the line "a=1 ".
                --i;
                break;
            }
        }
    }
    pos = i;
    lineLen = i - lineStart;
    // Zero length is only left at the end of the data, as every other path either goes on scanning
    // or stops on a non-empty line.
    return lineLen > 0;
}

// A key or group name: '\' stands for '/', %XX and %UXXXX for one UTF-16 unit, the rest is UTF-8.
QString unescapeKey(const QByteArray &data, int from, int to)
{
    QString result;
    int i = from;
    while (i < to) {
        const char ch = data.at(i);
        // '\' stands for '/', the reverse of escapeKey, since '/' itself separates group and key.
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        // "%41" gives 'A' and "%U4E2D" gives U+4E2D; a '%' without enough hex digits after it
        // stays a literal '%' and what follows is read as text.
        if (ch == '%' && i + 1 < to) {
            int first = i + 1;
            int digits = 2;
            if (data.at(first) == 'U') {
                ++first;
                digits = 4;
            }
            if (first + digits <= to) {
                uint value = 0;
                bool ok = true;
                for (int k = first; k < first + digits && ok; ++k) {
                    const int d = hexValue(data.at(k));
                    ok = d >= 0;
                    value = value * 16 + uint(d);
                }
                if (ok) {
                    result += QChar(ushort(value));
                    i = first + digits;
                    continue;
                }
            }
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '%')
            ++j;
        // A run of plain bytes is decoded at once, so a multi-byte UTF-8 character is never split.
        result += QString::fromUtf8(data.constData() + i, j - i);
        i = j;
    }
    return result;
}

// Spaces and tabs are taken off the end, but never below limit, so text from escapes or quotes
// keeps its blanks.
void chopTrailingSpaces(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// A value: backslash escapes (C's, \xHH... and octal), quoted parts, and commas outside quotes separating the
// items of a list. Returns true for a list (items in list), false for one value (in text).
bool unescapeValue(const QByteArray &data, int from, int to, QString &text, QStringList &list)
{
    static const char c_escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    auto skipSpaces = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    // Length of text up to the end of the last escape or quoted part; only plain text after it
    // loses trailing blanks: x\t followed by two spaces gives "x" and a tab.
    int chopLimit = 0;
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= to)
                break;
            const char code = data.at(i++);
            bool simple = false;
            for (const auto &e : c_escapes) {
                if (code == e[0]) {
                    text += QLatin1Char(e[1]);
                    simple = true;
                    break;
                }
            }
            if (simple) {
                chopLimit = text.size();
                continue;
            }
            if (code == 'x' || (code >= '0' && code <= '7')) {
                const bool hex = code == 'x';
                // "\x" with no hex digit after it adds nothing.
                if (hex && (i >= to || hexValue(data.at(i)) < 0)) {
                    chopLimit = text.size();
                    continue;
                }
                // Only the low 16 bits of the number make the character; the number itself never overflows.
                uint value = hex ? 0 : uint(code - '0');
                while (i < to) {
                    const int d =
                        hex ? hexValue(data.at(i)) : (data.at(i) >= '0' && data.at(i) <= '7' ? data.at(i) - '0' : -1);
                    if (d < 0)
                        break;
                    // Octal "\101" gives 65 ('A'); "\x4E2D" gives U+4E2D.
                    value = ((value << (hex ? 4 : 3)) + uint(d)) & 0xFFFF;
                    ++i;
                }
                text += QChar(ushort(value));
                chopLimit = text.size();
                continue;
            }
            // Any other escaped byte adds nothing; after a backslash line break, a CR LF or LF CR
            // pair is taken as one break, so the value goes on on the next line.
            if ((code == '\n' || code == '\r') && i < to) {
                const char next = data.at(i);
                if ((next == '\n' || next == '\r') && next != code)
                    ++i;
            }
            chopLimit = text.size();
            continue;
        }
        // Quotes are dropped; after a closing one the blanks up to the next part are skipped, and
        // the quoted text is protected from trimming.
        if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
            continue;
        }
        // A comma outside quotes ends an item: "a, b ,c" gives ["a", "b", "c"]; the first comma
        // turns the value into a list.
        if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
            continue;
        }
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        text += QString::fromUtf8(data.constData() + i, j - i);
        i = j;
    }
    // An item with any quotes in it is not trimmed at all.
    if (!quoted)
        chopTrailingSpaces(text, chopLimit);
    // The text after the last comma is an item too, so "a," gives ["a", ""].
    if (isList)
        list.append(text);
    return isList;
}

enum class Decoded
{
    Text,
    Missing, // "@Invalid()"
    Refused  // a serialised object
};

// The class's '@' forms: "@@" stands for a leading '@', "@String(...)" for a text with a NUL in it; every
// other form is an object the class would deserialise.
Decoded decodeValue(QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return Decoded::Text;
    // The forms are only recognised with a closing ')': "@String(ab)" gives "ab" (8 is the length
    // of "@String("), and any other '@' text stays as it is unless it starts with "@@".
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@String("))) {
            text = text.mid(8, text.size() - 9);
            return Decoded::Text;
        }
        if (text == QLatin1String("@Invalid()"))
            return Decoded::Missing;
        for (const char *form : {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
            if (text.startsWith(QLatin1String(form)))
                return Decoded::Refused;
        }
    }
    // "@@x" gives "@x", undoing valueText.
    if (text.startsWith(QLatin1String("@@")))
        text.remove(0, 1);
    return Decoded::Text;
}

QString normalizedKey(const QString &key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar ch : key) {
        if (ch == QLatin1Char('/') && (result.isEmpty() || result.endsWith(QLatin1Char('/'))))
            continue;
        result += ch;
    }
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

void escapeKey(const QString &key, QByteArray &out)
{
    for (const QChar qch : key) {
        const ushort ch = qch.unicode();
        // '/' becomes '\', letters, digits, '_', '-' and '.' stay, other characters up to 0xFF
        // become %XX (' ' gives "%20") and the rest %UXXXX (U+4E2D gives "%U4E2D"), the forms
        // unescapeKey reads.
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += c_szHexDigits[ch / 16];
            out += c_szHexDigits[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += c_szHexDigits[(ch >> shift) & 0xF];
        }
    }
}

// The class's text of a string value: a leading '@' doubled, a text with a NUL as "@String(...)".
QString valueText(const QString &text)
{
    // decodeValue turns this form back by taking the text between "@String(" and the last ')'.
    if (text.contains(QChar(0)))
        return QLatin1String("@String(") + text + QLatin1Char(')');
    if (text.startsWith(QLatin1Char('@')))
        return QLatin1Char('@') + text;
    return text;
}

void escapeValue(const QString &text, QByteArray &out)
{
    bool needsQuotes = false;
    // After a \0 or \x escape the reader would take a following hex digit as part of the number,
    // so such a digit is itself written as \x: a NUL then '1' gives \0\x31.
    bool escapeNextIfDigit = false;
    const int start = out.size();
    for (int i = 0; i < text.size(); ++i) {
        const ushort ch = text.at(i).unicode();
        // When read back, ';' would end the line and ',' would split a list; a value with '=' is
        // quoted too.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && ch < 0x80 && hexValue(char(ch)) >= 0) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                // A surrogate pair is one character: both units are encoded together, as four bytes.
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else if (QChar::isSurrogate(ch) || ch == 0xFEFF) {
                // Half a pair has no UTF-8 form, and a UTF-8 reader takes U+FEFF at the start of a piece of text
                // for a byte order mark and drops it: both are kept as a number rather than lost.
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (ch >= 0x80) {
                out += QString(QChar(ch)).toUtf8();
            } else {
                out += char(ch);
            }
        }
    }
    // Quotes also go round a value whose written text begins or ends with a space, which the
    // reader would trim; "a;b" is written with quotes round it.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

} // namespace

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile ini;
    int pos = 0;
    // A UTF-8 byte order mark is skipped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    QString section; // with its trailing '/', empty outside any group
    QMap<QString, int> sectionOrder;
    sectionOrder.insert(QString(), 0); // keys before the first group come first
    int sectionPosition = 0;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    while (readLine(bytes, pos, lineStart, lineLen, equalsPos)) {
        if (bytes.at(lineStart) == '[') {
            // The group name ends at the first ']' within the line, or at the line end when there
            // is none.
            int end = bytes.indexOf(']', lineStart);
            if (end < 0 || end >= lineStart + lineLen)
                end = lineStart + lineLen;
            const QByteArray name = bytes.mid(lineStart + 1, end - lineStart - 1).trimmed();
            // "[general]" in any case is the keyless General group; "[%General]" names a group
            // called "General", which toBytes writes back the same way.
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                section = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.mid(1))
                                                                             : unescapeKey(name, 0, name.size());
                section += QLatin1Char('/');
            }
            if (!sectionOrder.contains(section))
                sectionOrder.insert(section, sectionOrder.size());
            sectionPosition = sectionOrder.value(section);
            continue;
        }
        if (equalsPos < 0)
            continue; // a comment or a line that is no "key=value"
        int keyEnd = equalsPos;
        // Blanks before '=' are not part of the key; the leading ones were skipped by readLine.
        while (keyEnd > lineStart && (bytes.at(keyEnd - 1) == ' ' || bytes.at(keyEnd - 1) == '\t'))
            --keyEnd;
        const QString key = section + unescapeKey(bytes, lineStart, keyEnd);
        // A key with an empty part ("a//b", "a/", "/a") is one the settings class can store but never look up;
        // nor could it be written back unambiguously (a trailing '\' would escape the '=').
        if (key != normalizedKey(key))
            continue;
        Entry entry;
        entry.position = sectionPosition;
        entry.isList = unescapeValue(bytes, equalsPos + 1, lineStart + lineLen, entry.text, entry.list);
        bool refused = false;
        bool missing = false;
        if (entry.isList) {
            // decodeValue is called first in the ||, so every item is decoded even after one is
            // refused; an "@Invalid()" item stays as that text.
            for (QString &item : entry.list)
                refused = decodeValue(item) == Decoded::Refused || refused;
        } else {
            const Decoded decoded = decodeValue(entry.text);
            refused = decoded == Decoded::Refused;
            missing = decoded == Decoded::Missing;
        }
        auto it = ini.m_entries.find(key);
        // A later refused or invalid value also removes an earlier entry of the same key, so the
        // last occurrence wins.
        if (refused || missing) {
            if (it != ini.m_entries.end())
                ini.m_entries.erase(it);
            if (refused)
                ini.m_refused.append(key);
            continue;
        }
        if (it != ini.m_entries.end()) {
            // A repeated key takes the new value but keeps the position the entry already had.
            entry.position = it->second.position;
            it->second = entry;
        } else {
            ini.m_entries.emplace(key, entry);
        }
    }
    return ini;
}

QStringList IniFile::childGroups() const
{
    QStringList groups;
    for (const auto &e : m_entries) {
        const int slash = e.first.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            const QString group = e.first.left(slash);
            if (groups.isEmpty() || groups.last() != group)
                groups.append(group);
        }
    }
    // Keys are sorted, so equal groups are neighbours, but "a b/x" sorts between "a/x" and "a/y".
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

QStringList IniFile::keys() const
{
    QStringList keys;
    for (const auto &e : m_entries)
        keys.append(e.first);
    return keys;
}

bool IniFile::contains(const QString &key) const
{
    // Keys are normalised as parse stored them, so "/a//b" finds "a/b".
    return m_entries.count(normalizedKey(key)) != 0;
}

QString IniFile::value(const QString &key, const QString &defaultValue) const
{
    const auto it = m_entries.find(normalizedKey(key));
    if (it == m_entries.end())
        return defaultValue;
    // A list entry reads as empty text here and as 0 in intValue; text that is no number also
    // gives 0.
    return it->second.isList ? QString() : it->second.text;
}

int IniFile::intValue(const QString &key, int defaultValue) const
{
    const auto it = m_entries.find(normalizedKey(key));
    if (it == m_entries.end())
        return defaultValue;
    return it->second.isList ? 0 : it->second.text.trimmed().toInt();
}

void IniFile::setValue(const QString &key, const QString &value)
{
    const QString normalized = normalizedKey(key);
    auto it = m_entries.find(normalized);
    if (it == m_entries.end()) {
        // A new key keeps Entry's default position, which toBytes treats as belonging to a new
        // group.
        Entry entry;
        entry.text = value;
        m_entries.emplace(normalized, entry);
        return;
    }
    it->second.text = value;
    it->second.list.clear();
    it->second.isList = false;
}

QByteArray IniFile::toBytes() const
{
    struct Section
    {
        QString name;
        int position = -1;
        std::vector<const std::pair<const QString, Entry> *> entries;
    };
    QMap<QString, Section> sections;
    for (const auto &e : m_entries) {
        const int slash = e.first.indexOf(QLatin1Char('/'));
        // Only the first part names the group: "a/b/c" goes into "a" with the key "b/c".
        const QString name = slash < 0 ? QString() : e.first.left(slash);
        Section &s = sections[name];
        // s.position starts at -1, which as unsigned is larger than any position: entries at 3 and
        // -1 leave 3, and only a group of new keys keeps -1.
        s.name = name;
        // The class keeps the smallest position of a group's keys, where a new key counts as larger than any.
        if (uint(e.second.position) < uint(s.position))
            s.position = e.second.position;
        s.entries.push_back(&e);
    }
    std::vector<const Section *> order;
    for (const Section &s : sections)
        order.push_back(&s);
    // ...but orders the groups by that position as a signed number: new groups (-1) first.
    std::stable_sort(order.begin(), order.end(), [](const Section *a, const Section *b) {
        // With positions -1, 0 and 2 the new group comes first, then the group at 0 and then the
        // one at 2; equal positions go by name.
        if (a->position != b->position)
            return a->position < b->position;
        return a->name < b->name;
    });

    QByteArray out;
    bool first = true;
    for (const Section *s : order) {
        QByteArray header;
        escapeKey(s->name, header);
        // The empty name is General; an escaped name equal to "general" in any case gets a '%' so
        // that parse does not take it for General.
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%" + header + ']';
        else
            header = '[' + header + ']';
        if (!first)
            out += '\n';
        first = false;
        out += header + '\n';
        // Keys sorted within the group (as the map sorts them, by the text after the group's name).
        std::vector<std::pair<QString, const Entry *>> keys;
        for (const auto *e : s->entries)
            keys.emplace_back(s->name.isEmpty() ? e->first : e->first.mid(s->name.size() + 1), &e->second);
        std::sort(keys.begin(), keys.end(),
                  [](const std::pair<QString, const Entry *> &a, const std::pair<QString, const Entry *> &b) {
                      return a.first < b.first;
                  });
        for (const auto &k : keys) {
            escapeKey(k.first, out);
            out += '=';
            if (k.second->isList) {
                for (int i = 0; i < k.second->list.size(); ++i) {
                    // Items are joined by ", "; the reader skips the blank after each comma.
                    if (i)
                        out += ", ";
                    escapeValue(valueText(k.second->list.at(i)), out);
                }
            } else {
                escapeValue(valueText(k.second->text), out);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace zorvex
