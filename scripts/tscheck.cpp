// The build's translation check, a program of its own (not part of the tool): fails (exit 1) when a translation
// file is not complete: an entry left unfinished, a source text with no translation, or an entry whose source
// text is no longer in the code (vanished or obsolete). Each fault is printed with its file, context and source
// text. In a Chinese file the texts written in Chinese need no
// translation: only the English ones (the command-line tool's help) must be translated there.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// Chinese characters, and the punctuation and full-width forms that only Chinese texts use.
bool writtenInChinese(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

struct Message
{
    QString context;
    QString source;
    QString type;
    QString translation;
};

// What check() found in one file: each fault as a line to show, and whether the file could be read at all.
struct Findings
{
    bool readable = true;
    int faults = 0;
    QStringList lines;
};

void report(const QString &file, const Message &m, const char *fault, Findings &found)
{
    found.lines << QStringLiteral("%1: %2: %3: \"%4\"").arg(file, m.context, QLatin1String(fault), m.source);
    ++found.faults;
}

Findings unreadable(const QString &line)
{
    Findings found;
    found.readable = false;
    found.lines << line;
    return found;
}

Findings check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    QXmlStreamReader xml(&file);
    bool chinese = false;
    Findings found;
    int messages = 0;
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("TS")) {
                chinese = xml.attributes().value(QLatin1String("language")).startsWith(QLatin1String("zh"));
            } else if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                m = Message{context, QString(), QString(), QString()};
            } else if (name == QLatin1String("source")) {
                m.source = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                m.type = xml.attributes().value(QLatin1String("type")).toString();
                m.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            ++messages;
            const bool needsNone = chinese && writtenInChinese(m.source);
            if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
                report(path, m, "no longer in the code", found);
            else if (needsNone)
                continue;
            else if (m.type == QLatin1String("unfinished"))
                report(path, m, "unfinished", found);
            else if (m.translation.isEmpty())
                report(path, m, "not translated", found);
        }
    }
    if (xml.hasError())
        return unreadable(QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString()));
    if (messages == 0)
        return unreadable(QStringLiteral("%1: holds no entry").arg(path));
    if (found.faults > 0)
        found.lines << QStringLiteral("%1: %2 entries to fix (run the update_translations target, translate, build)")
                           .arg(path)
                           .arg(found.faults);
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: %s FILE.ts...\n", argv[0]);
        return 2;
    }
    bool ok = true;
    for (const QString &path : files) {
        const Findings found = check(path);
        if (!found.readable || found.faults > 0)
            ok = false;
        for (const QString &line : found.lines)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    return ok ? 0 : 1;
}
