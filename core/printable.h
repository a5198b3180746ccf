#pragma once

#include <QString>

// Text read from a file or a printer, on its way to a terminal, a window or a spreadsheet.
namespace zorvex {

// True when text holds a control character (C0, DEL or C1), line feeds and tabs included.
bool hasControlCharacters(const QString &text);

// text with every control character written as \xHH (an escape sequence, a line feed or a tab in a name then
// shows as what it is instead of acting on the terminal or forging a line).
QString escapeControls(const QString &text);

// A cell for a spreadsheet: a text that a spreadsheet would take for a formula (starting with '=', '+', '-',
// '@', or a tab or carriage return) gets a leading apostrophe, which spreadsheets show as text. A plain signed
// number ("-5", "+1.5") stays as it is: it is no formula.
QString neutralizeFormula(const QString &cell);

} // namespace zorvex
