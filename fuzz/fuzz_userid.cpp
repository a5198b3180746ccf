// Identity file fields: decrypt on arbitrary text, and the whole reader on an arbitrary file.
#include "core/paths.h"
#include "userid/user_info.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Byte 0 chooses the path: even, one field through decrypt; odd, the whole file through the reader.
    const bool wholeFile = data[0] & 1;
    ++data;
    --size;
    if (!wholeFile) {
        const std::string text(reinterpret_cast<const char *>(data), size);
        std::string plain;
        userid::user::decrypt(text, plain);
        return 0;
    }

    const QString dir = zorvex::installPrefix() + QStringLiteral("userid");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/userid.dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();
    userid::user user;
    if (user.get_from_file()) {
        user.get_usr_plain();
        user.get_pwd_plain();
        user.get_timeout_plain();
        user.get_timeout_flag_bool();
    }
    return 0;
}
