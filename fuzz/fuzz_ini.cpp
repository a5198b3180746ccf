// The INI reader and writer of the files under the prefix, on arbitrary bytes: reading never fails or recurses,
// and whatever was read is written so that it reads back the same.
#include "core/inifile.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const zorvex::IniFile ini =
        zorvex::IniFile::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    const zorvex::IniFile again = zorvex::IniFile::parse(ini.toBytes());
    const QStringList keys = ini.keys();
    if (again.keys() != keys || !again.refusedKeys().isEmpty())
        __builtin_trap();
    for (const QString &key : keys) {
        if (again.value(key) != ini.value(key))
            __builtin_trap();
    }
    return 0;
}
