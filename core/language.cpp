#include "core/language.h"

#include <QCoreApplication>
#include <QTranslator>

// The compiled translations are a resource of this library; a static library's resource must be registered
// by name before its files can be opened.
static void registerTranslations()
{
    Q_INIT_RESOURCE(translations);
}

namespace zorvex {

Language languageOfLocale(const QByteArray &locale)
{
    // The language is the part before the territory, codeset and modifier ("zh" of "zh_CN.UTF-8").
    QByteArray language = locale;
    for (const char stop : {'_', '.', '@'}) {
        const int at = language.indexOf(stop);
        if (at >= 0)
            language.truncate(at);
    }
    if (language.isEmpty() || language == "C" || language == "POSIX")
        return Language::Source;
    if (language == "zh")
        return Language::Chinese;
    // English, and every language the tool has no translation for: a user who chose a language other than
    // Chinese reads English far more often than Chinese.
    return Language::English;
}

QByteArray messagesLocale()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return QByteArray();
}

Language chosenLanguage()
{
    return languageOfLocale(messagesLocale());
}

Language installTranslation(QCoreApplication &app)
{
    const Language language = chosenLanguage();
    installTranslation(app, language);
    return language;
}

void installTranslation(QCoreApplication &app, Language language)
{
    // Kept to the end of the program: the application reads it for every text it translates.
    static QTranslator translator;
    if (language == Language::Source) {
        app.removeTranslator(&translator);
        return;
    }
    registerTranslations();
    const QString file = language == Language::Chinese ? QStringLiteral(":/translations/zorvex_zh_CN.qm")
                                                       : QStringLiteral(":/translations/zorvex_en.qm");
    if (translator.load(file))
        app.installTranslator(&translator);
    else
        app.removeTranslator(&translator);
}

} // namespace zorvex
