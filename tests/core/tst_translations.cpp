// What a translation must keep of its source text: the placeholders the code fills in and the line breaks the
// boxes are laid out with; and an English text has no Chinese character left.
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Entry
{
    QString context;
    QString source;
    QString translation;
};

// Reads a Qt Linguist .ts file and returns its messages in document order, leaving out any whose
// translation element carries a type attribute, such as type="unfinished"; a file that cannot be
// opened gives an empty list.
QList<Entry> finishedEntries(const QString &path)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context;
    Entry e;
    bool unfinished = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("source")) {
                // A source element starts a new entry, which takes the context name read last, so
                // each message is tagged with the context that encloses it.
                e = Entry{context, xml.readElementText(), QString()};
            } else if (xml.name() == QLatin1String("translation")) {
                // Any non-empty type value marks the message as not finished; the flag is read
                // when the message closes.
                unfinished = !xml.attributes().value(QLatin1String("type")).isEmpty();
                e.translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && !unfinished) {
            entries << e;
        }
    }
    return entries;
}

bool hasCjk(const QString &text)
{
    // Covers CJK symbols and punctuation, the ideograph blocks from Extension A through the
    // unified ideographs, and the half- and full-width forms, so a stray full-width comma counts
    // too.
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(text).hasMatch();
}

// Collects %0 to %9 markers, duplicates kept, sorted so translations may reorder them: "%2 of %1"
// and "%1 中 %2" both give [%1, %2]; "%10" is read as %1.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QStringList found;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void entry_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        for (const char *language : {"en", "zh_CN"}) {
            const QString path = QStringLiteral(ZORVEX_SOURCE_DIR "/core/translations/zorvex_%1.ts").arg(language);
            const QList<Entry> entries = finishedEntries(path);
            // A missing file, or one with no finished message, fails the data function, so no rows
            // run for it.
            QVERIFY2(!entries.isEmpty(), qPrintable(path));
            for (const Entry &e : entries) {
                const QString row = QStringLiteral("%1 %2: %3").arg(language, e.context, e.source.left(40));
                QTest::newRow(qPrintable(row)) << QString::fromLatin1(language) << e.source << e.translation;
            }
        }
    }
    void entry()
    {
        QFETCH(QString, language);
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QVERIFY(!translation.isEmpty());
        QCOMPARE(placeholders(translation), placeholders(source));
        // The boxes lay the text out line by line, so the number of newlines must match exactly.
        QCOMPARE(translation.count(QLatin1Char('\n')), source.count(QLatin1Char('\n')));
        if (language == QLatin1String("en"))
            QVERIFY2(!hasCjk(translation), qPrintable(translation));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
