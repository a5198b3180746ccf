/*
 * Data-driven Qt tests of how a language is chosen. The tests check that locale strings map to a
 * Language, that the three locale variables are searched in a fixed order, and that installing a
 * translation both returns the language and changes what text() gives for one message. Before each
 * row of messagesLocale and installTranslation, the rows rewrite the environment through
 * setLocaleVariables. The one exception is the "C after en_US" row, which relies on the row before
 * it having installed English.
 */
#include "core/language.h"
#include "core/messages.h"

#include <QtTest>

namespace {

using zorvex::Language;

// Sets (or, for a null value, removes) the three variables that decide the language.
void setLocaleVariables(const QByteArray &all, const QByteArray &messages, const QByteArray &lang)
{
    const QPair<const char *, QByteArray> vars[] = {{"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
    for (const auto &v : vars) {
        // The test is isNull, not isEmpty. A null value unsets the variable, but QByteArray("") is
        // exported as an empty variable, and the "empty ones skipped" row relies on that.
        if (v.second.isNull())
            qunsetenv(v.first);
        else
            qputenv(v.first, v.second);
    }
}

} // namespace

// Registers the enum with the meta-type system so that addColumn<Language> and QFETCH can carry it
// in a column.
Q_DECLARE_METATYPE(zorvex::Language)

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void languageOfLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<Language>("language");
        // A null locale, as from unset variables, gives Source just like C and POSIX. The codeset
        // suffix does not change the result in either spelling.
        QTest::newRow("unset") << QByteArray() << Language::Source;
        QTest::newRow("C") << QByteArray("C") << Language::Source;
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << Language::Source;
        QTest::newRow("C.utf8") << QByteArray("C.utf8") << Language::Source;
        QTest::newRow("POSIX") << QByteArray("POSIX") << Language::Source;
        // Any zh territory or codeset, and the bare code, gives Chinese.
        QTest::newRow("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8") << Language::Chinese;
        QTest::newRow("zh_TW.Big5") << QByteArray("zh_TW.Big5") << Language::Chinese;
        QTest::newRow("zh") << QByteArray("zh") << Language::Chinese;
        QTest::newRow("en_US.UTF-8") << QByteArray("en_US.UTF-8") << Language::English;
        QTest::newRow("en_GB") << QByteArray("en_GB") << Language::English;
        // No translation of their own: English rather than the Chinese source.
        QTest::newRow("de_DE@euro") << QByteArray("de_DE@euro") << Language::English;
        QTest::newRow("fr_FR.UTF-8") << QByteArray("fr_FR.UTF-8") << Language::English;
        // Not a prefix match: "zu" (Zulu) and "ca" are other languages.
        QTest::newRow("zu_ZA") << QByteArray("zu_ZA") << Language::English;
        QTest::newRow("ca_ES") << QByteArray("ca_ES") << Language::English;
    }
    void languageOfLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(Language, language);
        QCOMPARE(zorvex::languageOfLocale(locale), language);
    }

    void messagesLocale_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("chosen");
        // Each row gives LC_ALL, LC_MESSAGES and LANG, then the expected result: the first of
        // them, in that order, that is set. Here LC_ALL=en_US wins over zh_CN and C.
        QTest::newRow("LC_ALL first") << QByteArray("en_US") << QByteArray("zh_CN") << QByteArray("C")
                                      << QByteArray("en_US");
        QTest::newRow("then LC_MESSAGES")
            << QByteArray() << QByteArray("zh_CN") << QByteArray("en_US") << QByteArray("zh_CN");
        QTest::newRow("then LANG") << QByteArray() << QByteArray() << QByteArray("en_US") << QByteArray("en_US");
        // Set but empty counts as absent, so LANG=zh_CN is chosen.
        QTest::newRow("empty ones skipped")
            << QByteArray("") << QByteArray("") << QByteArray("zh_CN") << QByteArray("zh_CN");
        // With all three unset, the expected result is a null QByteArray.
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    }
    void messagesLocale()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, chosen);
        // All three variables are rewritten each row, so nothing from the previous row carries
        // over.
        setLocaleVariables(all, messages, lang);
        QCOMPARE(zorvex::messagesLocale(), chosen);
    }

    // The translation each language installs, from the compiled resource; C leaves every text as written, also
    // after another language was installed before.
    void installTranslation_data()
    {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("message");
        // The Chinese text is the source message itself, so the Source and Chinese rows both
        // expect it unchanged.
        const QString chinese = QString::fromUtf8(msg::c_szSelectPrinter);
        const QString english = QStringLiteral("Choose a printer first.");
        QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << Language::English << english;
        // Row order matters: this row follows en_US and checks that C drops the English
        // translation installed just before.
        QTest::newRow("C after en_US") << QByteArray("C") << Language::Source << chinese;
        QTest::newRow("zh_CN") << QByteArray("zh_CN.UTF-8") << Language::Chinese << chinese;
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << Language::English << english;
        QTest::newRow("unset") << QByteArray() << Language::Source << chinese;
    }
    void installTranslation()
    {
        QFETCH(QByteArray, lang);
        QFETCH(Language, language);
        QFETCH(QString, message);
        // Only LANG is set, and LC_ALL and LC_MESSAGES are unset, so LANG alone decides.
        setLocaleVariables(QByteArray(), QByteArray(), lang);
        QCOMPARE(zorvex::installTranslation(*QCoreApplication::instance()), language);
        // Checks the effect as well as the return value: text() must give this message in the
        // installed language.
        QCOMPARE(zorvex::text(msg::c_szSelectPrinter), message);
    }

    // After all rows have run, sets LANG to C.UTF-8 and unsets the other two, so the process does
    // not keep the last row's locale.
    void cleanupTestCase() { setLocaleVariables(QByteArray(), QByteArray(), QByteArray("C.UTF-8")); }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that installTranslation reaches through
// QCoreApplication::instance().
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
