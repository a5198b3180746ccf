#pragma once

#include <QByteArray>
#include <QString>

// Number of lines of a "ps -A" listing whose fourth space-separated field equals the first 15 characters
// of name, case ignored. ps cuts command names to 15 characters.
int CountProcessMatches(const QByteArray &psListing, const QString &name);

// True when another instance of this program is running (the process list holds it more than once).
bool CheckIsRunning();

// Application font family: the family of the bundled font, or "Arial" when the bundle has none.
QString ApplicationFontFamily();

QString ApplicationStyleSheet(const QString &family);
