/*
 * Converts hex text to a byte vector through QByteArray::fromHex, which skips characters that are
 * not hex digits.
 */
#include "tests/support/hexbytes.h"

#include <QByteArray>

namespace testsupport {

std::vector<uint8_t> hexBytes(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(b.begin(), b.end());
}

} // namespace testsupport
