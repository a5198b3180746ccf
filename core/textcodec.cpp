#include "core/textcodec.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#else
#include <QTextCodec>
#endif

namespace zorvex {

bool decodeText(const char *encoding, const QByteArray &bytes, QString &text)
{
    text.clear();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Stateful (the default): a character cut off at the end waits for more input instead of being an error.
    QStringDecoder decoder(encoding);
    if (!decoder.isValid())
        return false;
    text = decoder.decode(bytes);
    const bool unreadable = decoder.hasError();
#else
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    if (!codec)
        return false;
    // With a state, a character cut off at the end is kept for the next call instead of being counted invalid.
    QTextCodec::ConverterState state;
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    const bool unreadable = state.invalidChars != 0;
#endif
    return !unreadable && !text.contains(QChar::ReplacementCharacter);
}

} // namespace zorvex
