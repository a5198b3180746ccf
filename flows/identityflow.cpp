#include "flows/identityflow.h"

#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/printable.h"
#include "flows/codes.h"
#include "userid/user_info.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace flow {

namespace {

// A deciphered text without the cipher's zero fill.
QString plainText(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())).remove(QChar(0));
}

bool isOfferedValidity(int minutes)
{
    for (const stTimeout &row : c_timeoutList) {
        if (row.iMinutes == minutes)
            return true;
    }
    return false;
}

} // namespace

Outcome identityAdd(const stPrinterInfo &printer, const QString &user, const QString &password, int validityMinutes)
{
    // A model outside the catalogue keeps product ID 0, the value before any match: identity authentication
    // only writes a local file and needs no USB IDs.
    const int pid = qMax(0, zorvex::productIdOfModelName(printer.Model));
    if (!zorvex::isK9LxProductId(pid))
        return unsupported(zorvex::text(msg::c_szUnsupportedModel));
    if (user.isEmpty() || password.isEmpty())
        return {Status::Invalid, zorvex::text(c_szIdentityEmpty)};
    // The name is shown on terminals and read line by line by the print path.
    if (zorvex::hasControlCharacters(user))
        return {Status::Invalid, zorvex::text(c_szIdentityControlUser)};
    if (!isOfferedValidity(validityMinutes))
        return {Status::Invalid, zorvex::text(c_szIdentitySelectTimeout)};

    userid::user identity;
    identity.usr = user.toUtf8().toStdString();
    identity.pwd = password.toUtf8().toStdString();
    identity.timeout_seconds = static_cast<std::int64_t>(validityMinutes) * 60;
    zorvex::FileError error;
    if (!identity.set_tofile(&error))
        return failed(zorvex::fileErrorText(error), fileCode(error, true));
    return succeeded(zorvex::text(c_szIdentityAdded));
}

IdentityResult identityRead()
{
    IdentityResult result;
    userid::user stored;
    zorvex::FileError error;
    if (!stored.get_from_file(&error)) {
        // No identity stored is nothing to report; a refused or unreadable file is.
        result.outcome = failed(error.ok() || error.missing() ? QString() : zorvex::fileErrorText(error));
        return result;
    }
    if (stored.get_timeout_flag_bool()) {
        result.outcome = failed(QString());
        return result;
    }
    // A name or password that does not decipher is no identity to show.
    result.user = plainText(stored.get_usr_plain());
    result.password = plainText(stored.get_pwd_plain());
    if (result.user.isEmpty() || result.password.isEmpty()) {
        result.user.clear();
        result.password.clear();
        result.outcome = failed(QString());
        return result;
    }
    result.validitySeconds = stored.get_timeout_plain();
    const long minutes = static_cast<long>(result.validitySeconds / 60);
    for (int i = 0; i < c_iTimeoutCount; ++i) {
        if (c_timeoutList[i].iMinutes == minutes) {
            result.timeoutIndex = i;
            break;
        }
    }
    result.outcome = succeeded();
    return result;
}

IdentityReaders identityReaders()
{
    IdentityReaders readers;
    const std::string path = userid::user::getpath();
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return readers;
    readers.stored = true;
    const struct passwd *pw = ::getpwuid(st.st_uid);
    readers.owner = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    const struct group *gr = ::getgrgid(st.st_gid);
    readers.group = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    for (char **member = gr ? gr->gr_mem : nullptr; member && *member; ++member)
        readers.members << QString::fromLocal8Bit(*member);
    readers.groupCanRead = (st.st_mode & S_IRGRP) != 0;
    readers.everyoneCanRead = (st.st_mode & S_IROTH) != 0;
    return readers;
}

} // namespace flow
