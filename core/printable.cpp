/*
 * Makes text fit for display: control characters are found and rewritten as \xHH escapes, and
 * spreadsheet cells that would start a formula get a leading apostrophe, while plain signed
 * numbers stay as they are.
 */
#include "core/printable.h"

namespace zorvex {

namespace {

bool isControl(char16_t ch)
{
    // C0 is 0x00 to 0x1F, DEL is 0x7F and C1 is 0x80 to 0x9F; 0xA0 and above pass unchanged.
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

} // namespace

bool hasControlCharacters(const QString &text)
{
    for (const QChar ch : text) {
        if (isControl(ch.unicode()))
            return true;
    }
    return false;
}

QString escapeControls(const QString &text)
{
    if (!hasControlCharacters(text))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar ch : text) {
        if (isControl(ch.unicode()))
            result += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += ch;
    }
    return result;
}

static bool isPlainNumber(const QString &cell)
{
    // Accepts one optional sign, then digits with at most one point after a digit: "-1.5" passes,
    // ".5" fails at the point, "1." fails the final check, and a lone "+" has no digits.
    int i = (cell.startsWith(QLatin1Char('-')) || cell.startsWith(QLatin1Char('+'))) ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < cell.size(); ++i) {
        const QChar ch = cell.at(i);
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits = true;
        else if (ch == QLatin1Char('.') && !point && digits)
            point = true;
        else
            return false;
    }
    return digits && !cell.endsWith(QLatin1Char('.'));
}

QString neutralizeFormula(const QString &cell)
{
    if (cell.isEmpty() || isPlainNumber(cell))
        return cell;
    const QChar first = cell.at(0);
    if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
        first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
        return QLatin1Char('\'') + cell;
    return cell;
}

} // namespace zorvex
