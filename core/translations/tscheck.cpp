// Fails (exit 1) when a translation file is not complete: an entry left unfinished, a source text with no
// translation, or an entry whose source text is no longer in the code (vanished or obsolete). Each fault is
// printed with its file, context and source text. In a Chinese file the texts written in Chinese need no
// translation: only the English ones (the command-line tool's help) must be translated there.
#include <QCoreApplication>
#include <QFile>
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

void report(const QString &file, const Message &m, const char *fault, int &faults)
{
    std::fprintf(stderr, "%s: %s: %s: \"%s\"\n", qPrintable(file), qPrintable(m.context), fault, qPrintable(m.source));
    ++faults;
}

// The faults of one file; -1 when it cannot be read.
int check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return -1;
    }
    QXmlStreamReader xml(&file);
    bool chinese = false;
    int faults = 0;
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
                report(path, m, "no longer in the code", faults);
            else if (needsNone)
                continue;
            else if (m.type == QLatin1String("unfinished"))
                report(path, m, "unfinished", faults);
            else if (m.translation.isEmpty())
                report(path, m, "not translated", faults);
        }
    }
    if (xml.hasError()) {
        std::fprintf(stderr, "%s:%lld: %s\n", qPrintable(path), static_cast<long long>(xml.lineNumber()),
                     qPrintable(xml.errorString()));
        return -1;
    }
    if (messages == 0) {
        std::fprintf(stderr, "%s: holds no entry\n", qPrintable(path));
        return -1;
    }
    return faults;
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
        const int faults = check(path);
        if (faults != 0)
            ok = false;
        if (faults > 0)
            std::fprintf(stderr, "%s: %d entries to fix (run the update_translations target, translate, build)\n",
                         qPrintable(path), faults);
    }
    return ok ? 0 : 1;
}
