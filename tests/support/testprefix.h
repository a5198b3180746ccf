#pragma once

#include <QString>

// The test programs' fixed paths: a fresh temporary install prefix per test program, replaceable per test.
namespace testsupport {

// Points the install prefix at a new empty temporary directory (removed at exit) and returns it.
QString freshInstallPrefix();

// Points the install prefix at an existing directory (a child process working on its parent's prefix).
void useInstallPrefix(const QString &prefix);

// Writes cfg/printerlist.ini under the current prefix from INI text.
void writePrinterList(const QByteArray &iniText);

} // namespace testsupport
