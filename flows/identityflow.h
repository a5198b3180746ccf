#pragma once

#include "core/language.h"
#include "core/printerinfo.h"
#include "flows/flow.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Validity times offered for a stored identity.
struct stTimeout
{
    const char *strLabel; // UTF-8, marked for translation
    std::int32_t iMinutes;
};

constexpr int c_iTimeoutCount = 5;
constexpr int c_iTimeoutDefaultIndex = 1; // 30 minutes
inline constexpr stTimeout c_timeoutList[c_iTimeoutCount] = {
    {QT_TRANSLATE_NOOP("zorvex", "10分钟"), 10}, {QT_TRANSLATE_NOOP("zorvex", "30分钟"), 30},
    {QT_TRANSLATE_NOOP("zorvex", "1小时"), 60},  {QT_TRANSLATE_NOOP("zorvex", "6小时"), 360},
    {QT_TRANSLATE_NOOP("zorvex", "1天"), 1440},
};

// The identity the print path uses for identity authentication, without a window: storing a user name,
// password and validity time in the enciphered identity file, and reading it back while it is valid. The
// identity page and the command-line tool both call these; they only read and write the identity file
// (through the shared-file unit, so every call ends in bounded time) and may run on any thread.
namespace flow {

inline constexpr const char *c_szIdentityEmpty = QT_TRANSLATE_NOOP("zorvex", "用户名/密码为空！");
inline constexpr const char *c_szIdentitySelectTimeout = QT_TRANSLATE_NOOP("zorvex", "请选择有效时间！");
inline constexpr const char *c_szIdentityAdded = QT_TRANSLATE_NOOP("zorvex", "添加成功！");
inline constexpr const char *c_szIdentityControlUser = QT_TRANSLATE_NOOP("zorvex", "用户名不能包含换行等控制字符！");

// Stores an identity for the print path. Unsupported "不支持该打印机型号！" when the printer's model is not
// offered identity authentication; Invalid "用户名/密码为空！" for an empty user name or password (taken as they
// are, without trimming); Invalid "请选择有效时间！" when validityMinutes is not one of c_timeoutList; Failed with
// the file failure's text when the identity file could not be written (the old one then stays whole).
// Ok "添加成功！" only when the file was written.
Outcome identityAdd(const stPrinterInfo &printer, const QString &user, const QString &password, int validityMinutes);

// The stored identity. Ok with the plain user name and password when a valid identity is stored. Failed when
// there is none to show: no file, an expired or undecipherable one (empty message), or a file that could not
// be read or was refused (the file failure's text; the page stays silent, the command-line tool reports it).
struct IdentityResult
{
    Outcome outcome;
    QString user;
    QString password;
    std::int64_t validitySeconds = 0;          // as stored
    int timeoutIndex = c_iTimeoutDefaultIndex; // the row of c_timeoutList with that many minutes, if any

    bool ok() const { return outcome.ok(); }
};
IdentityResult identityRead();

// Who besides root can read the stored identity file, from its owner, group and mode: the owner's name, the
// group's name with its listed members, and whether every account can. Empty lists and false when no file is
// stored (or it cannot be examined).
struct IdentityReaders
{
    bool stored = false;
    QString owner;
    QString group;
    QStringList members; // the group's members as the group database lists them (not those by primary group)
    bool groupCanRead = false;
    bool everyoneCanRead = false;
};
IdentityReaders identityReaders();

} // namespace flow
