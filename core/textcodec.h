#pragma once

#include <QByteArray>
#include <QString>

namespace zorvex {

// Decodes bytes of the named encoding ("UTF-8", "GB18030", ...) into text. True when every byte was read as part
// of a character; false for an unknown encoding or a byte the encoding cannot read. An incomplete character at the
// very end is left out without counting as unreadable (a name cut short by the sender keeps its whole characters).
// A decoded U+FFFD counts as unreadable: some decoders put it in place of a byte without reporting the byte.
// The same bytes give the same answer and text whichever Qt the program was built with.
bool decodeText(const char *encoding, const QByteArray &bytes, QString &text);

} // namespace zorvex
