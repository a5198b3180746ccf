/*
 * Three commands on the printer logs. "logs fetch" reads the printer's print and fault logs into
 * the log database with a progress message and reports the counts. "logs show" prints one page of
 * the stored records of one kind for the printer's name. "logs export" streams every stored record
 * as csv or json, either to standard output or to an OutputFile that is put in place only when
 * complete. Both show and export read --kind through parseKind and share c_optKind.
 */
#include "cli/command.h"

#include "core/language.h"
#include "core/outputfile.h"
#include "flows/logexport.h"
#include "flows/logflow.h"

#include <QFileInfo>
#include <QJsonArray>

namespace cli {

namespace {

// Values of --per-page above this give a usage error.
constexpr int c_iMaxPerPage = 1000; // records on one page of "logs show"

// Only the exact words "print" and "fault" are accepted. Anything else, including an absent
// option, returns false and leaves kind unset, so callers must stop on false.
bool parseKind(Context &ctx, flow::LogKind &kind)
{
    const QString text = ctx.parser.value(QStringLiteral("kind"));
    if (text == QLatin1String("print"))
        kind = flow::LogKind::Print;
    else if (text == QLatin1String("fault"))
        kind = flow::LogKind::Fault;
    else
        return false;
    return true;
}

// Its description is translated where the help is written.
const QCommandLineOption c_optKind(QStringLiteral("kind"), QStringLiteral(QT_TRANSLATE_NOOP("help", "print or fault.")),
                                   QStringLiteral("KIND"));

Reply fetch(Context &ctx)
{
    const flow::LogFetchResult result =
        flow::fetchLogs(ctx.printer, ctx.progress(QCoreApplication::translate("zorvex", "打印机日志读取中......")));
    Reply r = replyOf(result.outcome);
    // The stored flags and the counts go into the data even when the fetch failed; the text is
    // written only on success.
    r.data.insert(QStringLiteral("printStored"), result.printStored);
    r.data.insert(QStringLiteral("faultStored"), result.faultStored);
    r.data.insert(QStringLiteral("printCount"), double(result.printCount));
    r.data.insert(QStringLiteral("faultCount"), double(result.faultCount));
    r.data.insert(QStringLiteral("kept"), result.kept);
    if (result.outcome.ok())
        r.text = QStringLiteral("print records %1, fault records %2\n").arg(result.printCount).arg(result.faultCount);
    return r;
}

Reply show(Context &ctx)
{
    flow::LogKind kind;
    if (!parseKind(ctx, kind))
        return usageError(QStringLiteral("--kind must be print or fault"));
    bool ok = true;
    const qlonglong page =
        ctx.parser.isSet(QStringLiteral("page")) ? ctx.parser.value(QStringLiteral("page")).toLongLong(&ok) : 1;
    if (!ok || page < 1)
        return usageError(QStringLiteral("--page must be a number from 1"));
    // The same ok flag is reused: the check below sees the result of the per-page conversion.
    const int perPage = ctx.parser.isSet(QStringLiteral("per-page"))
                            ? ctx.parser.value(QStringLiteral("per-page")).toInt(&ok)
                            : flow::c_nLogPageSize;
    if (!ok || perPage < 1 || perPage > c_iMaxPerPage)
        return usageError(QStringLiteral("--per-page must be a number from 1 to %1").arg(c_iMaxPerPage));

    // Pages are numbered from 1 on the command line, but logPage takes a zero-based index.
    const flow::LogPage p = flow::logPage(ctx.printer.Name, kind, page - 1, perPage);
    Reply r = replyOf(p.outcome);
    if (!p.outcome.ok())
        return r;
    QJsonArray records;
    for (const QStringList &row : p.rows)
        records.append(QJsonArray::fromStringList(row));
    r.data.insert(QStringLiteral("columns"), QJsonArray::fromStringList(p.headers));
    r.data.insert(QStringLiteral("records"), records);
    r.data.insert(QStringLiteral("total"), double(p.total));
    r.data.insert(QStringLiteral("page"), double(page));
    r.data.insert(QStringLiteral("pages"), double(p.pageCount(perPage)));

    r.text = p.headers.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList &row : p.rows)
        r.text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    // The offset of the first row on this page. Page 3 at 20 per page gives 40, and 20 rows are
    // labelled (41-60/total).
    const qint64 first = (page - 1) * perPage;
    // The range label of the log page: (first-last/total).
    if (p.rows.isEmpty())
        r.text += QStringLiteral("(0/%1)\n").arg(p.total);
    else
        r.text += QStringLiteral("(%1-%2/%3)\n").arg(first + 1).arg(first + p.rows.size()).arg(p.total);
    return r;
}

Reply exportRecords(Context &ctx)
{
    flow::LogKind kind;
    if (!parseKind(ctx, kind))
        return usageError(QStringLiteral("--kind must be print or fault"));
    flow::LogExportFormat format;
    if (!flow::logExportFormatOf(ctx.parser.value(QStringLiteral("format")), format))
        return usageError(QStringLiteral("--format must be csv or json"));
    const QString path = ctx.parser.value(QStringLiteral("output"));
    // With --json, standard output carries the JSON reply, so the records need a file of their
    // own.
    if (path.isEmpty() && ctx.json)
        return usageError(QStringLiteral("with --json the records go to a file: give -o FILE"));

    // The file is written beside its name and put in place only when every record is in it.
    zorvex::OutputFile file(path);
    // The file is opened only when a path is given; for standard output it is never used.
    if (!path.isEmpty() && !file.open())
        return fileFailure(file);
    // Each chunk of bytes from the export goes to the console or the file. The bool returned is
    // the write's result, which lets the export stop on a failed write.
    flow::LogExportResult result = flow::writeLogExport(ctx.printer.Name, kind, format, [&](const QByteArray &bytes) {
        return path.isEmpty() ? ctx.console.write(bytes) : file.write(bytes);
    });
    // A failed write stops the export with an outcome of its own; the database's failures carry their text.
    const bool writeFailed = result.outcome.status == flow::Status::Failed && result.outcome.message.isEmpty();

    if (path.isEmpty()) {
        // Standard output: a failed write or flush is reported by the tool when it ends.
        Reply r = replyOf(writeFailed ? flow::succeeded() : result.outcome);
        r.data.insert(QStringLiteral("records"), double(result.records));
        return r;
    }
    // On a database failure the partial file is discarded, so any existing file at the path is
    // left untouched.
    if (!result.outcome.ok() && !writeFailed) {
        file.discard();
        return replyOf(result.outcome);
    }
    // A failed write skips commit and is reported as a file failure, as is a commit that fails to
    // put the file in place.
    if (writeFailed || !file.commit())
        return fileFailure(file);
    Reply r = replyOf(result.outcome);
    r.data.insert(QStringLiteral("records"), double(result.records));
    r.data.insert(QStringLiteral("file"), QFileInfo(path).absoluteFilePath());
    // Only the file case reports a change; the export to standard output leaves changed unset.
    r.changed = true;
    r.text = QStringLiteral("%1 records written to %2\n").arg(result.records).arg(path);
    return r;
}

} // namespace

QList<Command> logsCommands()
{
    Command fetchCmd;
    fetchCmd.words = QStringLiteral("logs fetch");
    fetchCmd.summary =
        QCoreApplication::translate("help", "Fetch the printer's print and fault logs into the log database.");
    fetchCmd.printer = PrinterUse::Required;
    fetchCmd.changes = true;
    fetchCmd.run = fetch;

    Command showCmd;
    showCmd.words = QStringLiteral("logs show");
    showCmd.synopsis = QStringLiteral("--kind print|fault [--page N] [--per-page K]");
    showCmd.summary = QCoreApplication::translate("help", "Show one page of the stored records, newest first.");
    showCmd.printer = PrinterUse::Required;
    showCmd.options << c_optKind
                    << QCommandLineOption(QStringLiteral("page"),
                                          QCoreApplication::translate("help", "Page number, from 1 (default 1)."),
                                          QStringLiteral("N"))
                    << QCommandLineOption(QStringLiteral("per-page"),
                                          QCoreApplication::translate("help", "Records per page (default %1).")
                                              .arg(flow::c_nLogPageSize),
                                          QStringLiteral("K"));
    showCmd.run = show;

    Command exportCmd;
    exportCmd.words = QStringLiteral("logs export");
    exportCmd.synopsis = QStringLiteral("--kind print|fault --format csv|json [-o FILE]");
    exportCmd.summary =
        QCoreApplication::translate("help", "Write every stored record, oldest first, to standard output or a file.");
    exportCmd.printer = PrinterUse::Required;
    exportCmd.options << c_optKind
                      << QCommandLineOption(QStringLiteral("format"),
                                            QCoreApplication::translate("help", "csv or json."),
                                            QStringLiteral("FORMAT"))
                      << QCommandLineOption(
                             {QStringLiteral("o"), QStringLiteral("output")},
                             QCoreApplication::translate("help", "Write to FILE (replaced only when complete)."),
                             QStringLiteral("FILE"));
    exportCmd.run = exportRecords;
    return {fetchCmd, showCmd, exportCmd};
}

} // namespace cli
