#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class QCoreApplication;

// The language the tool speaks, from the locale the user runs it in. The source texts are the Chinese messages
// of the window and the tool, and the tool's help in English; the translations shipped inside both programs
// turn them into English, or the help into Chinese.
namespace zorvex {

enum class Language
{
    Source,  // C, POSIX or no locale: the texts as written (Chinese messages, English help)
    Chinese, // zh_*: Chinese messages and the help in Chinese
    English  // en_*, and any language without a translation of its own: English throughout
};

// The language of a locale name as the C library takes it ("zh_CN.UTF-8", "en_GB", "C.UTF-8", "de_DE@euro").
Language languageOfLocale(const QByteArray &locale);

// The locale that decides the language: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
QByteArray messagesLocale();

// The language of the environment: languageOfLocale(messagesLocale()).
Language chosenLanguage();

// Installs the translation of a language into the application (Source: none), in place of one installed before.
void installTranslation(QCoreApplication &app, Language language);

// Chooses the language from the environment and installs its translation. Called right after the application
// object is made and before any text is made; returns the language chosen.
Language installTranslation(QCoreApplication &app);

// The user's text of a source text marked QT_TRANSLATE_NOOP("zorvex", ...), in the language installed.
inline QString text(const char *source)
{
    return QCoreApplication::translate("zorvex", source);
}

} // namespace zorvex
