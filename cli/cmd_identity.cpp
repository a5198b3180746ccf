/*
 * Two commands for the identity the print path authenticates with. "identity set" takes the user
 * and validity from options and the password from a hidden prompt or one line of input, then
 * passes them with the chosen printer to flow::identityAdd. "identity show" reads the stored
 * identity through flow::identityRead. It masks the password, turns the validity into a label from
 * c_timeoutList, and adds who can read the stored file. identityCommands registers both: set
 * requires a printer and is marked as a change, while show sets no printer use.
 */
#include "cli/command.h"

#include "core/language.h"
#include "core/printable.h"
#include "flows/identityflow.h"

#include <QJsonArray>

namespace cli {

namespace {

// Longest password read from standard input or the terminal (bytes); the store keeps at most 32 characters.
constexpr int c_iMaxPasswordBytes = 1024;
// Validity used when --validity is not given; the same number is printed as the default in the
// option's help.
constexpr int c_iDefaultMinutes = 30;

// Finds the c_timeoutList entry whose minutes equal the given seconds and returns its label. If
// the list holds 30 minutes, 1800 s gives that entry's label. A value that matches no entry is
// shown as raw seconds, for example "45 s".
QString validityLabel(std::int64_t seconds)
{
    for (const stTimeout &t : c_timeoutList) {
        // The minutes are widened to 64 bits before multiplying by 60, so a large entry cannot
        // overflow int before the comparison.
        if (std::int64_t(t.iMinutes) * 60 == seconds)
            return zorvex::text(t.strLabel);
    }
    return QStringLiteral("%1 s").arg(seconds);
}

// Who can read the file, and what that means: the encipherment's constants are the same in every
// installation, so whoever can read the file can recover the password.
void addReaders(Reply &r)
{
    const flow::IdentityReaders readers = flow::identityReaders();
    // When no file is stored, neither the text nor the data gets a readers section.
    if (!readers.stored)
        return;
    // Root and the owner are always listed once a file is stored. Names are escaped for the
    // terminal text only; the JSON below carries them unescaped.
    QStringList who{QStringLiteral("root"), QStringLiteral("owner ") + zorvex::escapeControls(readers.owner)};
    if (readers.groupCanRead) {
        QString group = QStringLiteral("every member of group ") + zorvex::escapeControls(readers.group);
        // The members are shown in parentheses only when some are known; the group line is still
        // added without them.
        if (!readers.members.isEmpty())
            group += QStringLiteral(" (") + zorvex::escapeControls(readers.members.join(QStringLiteral(", "))) +
                     QLatin1Char(')');
        who << group;
    }
    if (readers.everyoneCanRead)
        who << QStringLiteral("every account on this machine");
    QJsonArray members;
    for (const QString &m : readers.members)
        members.append(m);
    r.data.insert(QStringLiteral("readers"), QJsonObject{{QStringLiteral("owner"), readers.owner},
                                                         {QStringLiteral("group"), readers.group},
                                                         {QStringLiteral("groupMembers"), members},
                                                         {QStringLiteral("groupCanRead"), readers.groupCanRead},
                                                         {QStringLiteral("everyoneCanRead"), readers.everyoneCanRead}});
    r.text += QStringLiteral("readable by: ") + who.join(QStringLiteral(", ")) + QLatin1Char('\n') +
              QStringLiteral("The file is one identity for the whole installation. Its encipherment uses constants "
                             "that are the same everywhere: whoever can read the file can recover the password.\n");
}

Reply set(Context &ctx)
{
    const QString user = ctx.parser.value(QStringLiteral("user"));
    int minutes = c_iDefaultMinutes;
    if (ctx.parser.isSet(QStringLiteral("validity"))) {
        bool ok = false;
        // Text that is not a whole number, such as "30m", fails toInt and gives a usage error
        // before any password is read.
        minutes = ctx.parser.value(QStringLiteral("validity")).toInt(&ok);
        if (!ok)
            return usageError(QStringLiteral("--validity must be a number of minutes"));
    }
    // The password never comes from the command line: a hidden prompt on a terminal, else one line of input.
    QString password;
    // Both ways of reading stop at c_iMaxPasswordBytes.
    const bool read = ctx.console.inIsTerminal()
                          ? ctx.console.readSecret(QStringLiteral("Password: "), password, c_iMaxPasswordBytes)
                          : ctx.console.readLine(password, c_iMaxPasswordBytes);
    // If neither the prompt nor the line gives a password, the command ends here and nothing is
    // stored.
    if (!read)
        return usageError(QStringLiteral("no password on standard input"));
    Reply r = replyOf(flow::identityAdd(ctx.printer, user, password, minutes));
    return r;
}

Reply show(Context &)
{
    const flow::IdentityResult result = flow::identityRead();
    // A failure with no message means nothing valid is stored, and that is reported as success
    // with a null identity. A failure that carries a message, or any other status, goes out
    // through replyOf below.
    if (!result.ok() && result.outcome.status == flow::Status::Failed && result.outcome.message.isEmpty()) {
        // Nothing valid is stored: the page shows empty fields.
        Reply r = replyOf(flow::succeeded());
        r.data.insert(QStringLiteral("identity"), QJsonValue());
        r.text = QStringLiteral("No valid identity is stored.\n");
        return r;
    }
    Reply r = replyOf(result.outcome);
    if (!result.ok())
        return r;
    // Any non-empty password is shown as exactly eight asterisks, so its real length is not
    // revealed; an empty one stays empty.
    const QString masked(result.password.isEmpty() ? 0 : 8, QLatin1Char('*'));
    r.data.insert(QStringLiteral("identity"),
                  QJsonObject{{QStringLiteral("user"), result.user},
                              {QStringLiteral("password"), masked},
                              {QStringLiteral("validityMinutes"), double(result.validitySeconds / 60)},
                              {QStringLiteral("validity"), validityLabel(result.validitySeconds)}});
    r.text = QStringLiteral("user      %1\npassword  %2\nvalidity  %3\n")
                 .arg(zorvex::escapeControls(result.user), masked, validityLabel(result.validitySeconds));
    // The readers are added only after a successful read, so a failed read or an empty store never
    // lists them.
    addReaders(r);
    return r;
}

} // namespace

QList<Command> identityCommands()
{
    Command setCmd;
    setCmd.words = QStringLiteral("identity set");
    setCmd.synopsis = QStringLiteral("--user NAME [--validity MINUTES] < password");
    setCmd.summary = QCoreApplication::translate("help", "Store the identity the print path authenticates with.");
    setCmd.printer = PrinterUse::Required;
    QStringList minutes;
    // The help text lists every minutes value in c_timeoutList, comma-separated.
    for (const stTimeout &t : c_timeoutList)
        minutes << QString::number(t.iMinutes);
    setCmd.options << QCommandLineOption(QStringLiteral("user"), QCoreApplication::translate("help", "User name."),
                                         QStringLiteral("NAME"))
                   << QCommandLineOption(
                          QStringLiteral("validity"),
                          QCoreApplication::translate("help", "Minutes the identity stays valid: %1 (default %2).")
                              .arg(minutes.join(QStringLiteral(", ")))
                              .arg(c_iDefaultMinutes),
                          QStringLiteral("MINUTES"));
    // Only set is marked as a change; show leaves the default.
    setCmd.changes = true;
    setCmd.run = set;

    Command showCmd;
    showCmd.words = QStringLiteral("identity show");
    showCmd.summary =
        QCoreApplication::translate("help", "Show the stored identity while it is valid (password masked).");
    showCmd.run = show;
    return {setCmd, showCmd};
}

} // namespace cli
