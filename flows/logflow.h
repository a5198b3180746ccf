#pragma once

#include "core/printerinfo.h"
#include "flows/flow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The printer logs without a window: fetching a printer's print and fault logs into the log database, and
// reading them back as counts, pages of display rows, or every stored record one at a time.
//
// Every function runs on any thread, touches no widget and opens its own connection to the log database, so
// the window and the command-line tool may use the database at once (a lock held by the other side is waited
// for, bounded). The records of a printer are kept under its queue name (stPrinterInfo::Name), in the
// installation's database directory or else in the user's own data directory (audit::database_directory). Only
// when neither can be used do the records live in a private directory of the process until it ends.
//
// The page and the command-line tool call them like this:
//   fetch:   LogFetchResult r = flow::fetchLogs(printer, progress);   // progress gets "n/N" packing polls
//            show r.outcome.message when not empty (empty: the fetch succeeded; show the first page)
//   show:    LogPage p = flow::logPage(name, LogKind::Print, pageIndex, perPage);
//            p.headers, p.rows (display texts, newest record first), p.total, p.pageCount(perPage)
//   move:    p = flow::logPageMove(name, LogKind::Print, p, LogPageMove::Next);   // or First, Previous, Last
//            from the page shown; p.pageIndex says where it landed
//   export:  flow::exportLogs(name, LogKind::Fault, [](const QStringList &values) { ...; return true; });
//            values in the order of flow::logExportColumns(kind), oldest record first, streamed one by one
namespace flow {

enum class LogKind
{
    Print,
    Fault
};

// Total deadline of the printer's part of a fetch (packing and both downloads).
constexpr int c_iLogFetchDeadlineMs = 120000;

// Rows per page on the printer-log page.
constexpr int c_nLogPageSize = 10;

struct LogFetchResult
{
    // Ok with an empty message when both logs were fetched and stored. Otherwise the message says what
    // failed: the printer's model or connection (Unsupported), the log database, the printer's answers, or
    // the decoding of a log (Failed). The records already stored stay.
    Outcome outcome;
    // What the printer exchange gave (audit::enFetchResult); -1 when the printer was not asked.
    int fetchCode = -1;
    bool printStored = false; // the print log was decoded and all its records stored
    bool faultStored = false; // the same for the fault log
    qint64 printCount = 0;    // records held after the fetch
    qint64 faultCount = 0;
    // The records went into the lasting database. False when no database directory could be used, not even the
    // user's own: they then last until the program ends, and a successful fetch says so in its message.
    bool kept = true;

    bool ok() const { return outcome.ok(); }
};

// Whether the printer can give its logs: connected by USB ("请选择通过USB连接的打印机进行操作！") and of the
// log-keeping kind ("不支持该打印机型号！"); a port naming no catalogue model is taken as such a printer
// (product ID 0), as the model lookup leaves its IDs at 0. NoPrinter when no printer is given.
Outcome checkLogPrinter(const stPrinterInfo &printer);

// The fetch: checks the printer, opens the log database (a database that fails its checks is refused before
// the printer is asked), has the printer pack both logs, polls once a second until packing ends (at most
// audit::c_nMaxPackPolls times, reported through progress as "n/N"), downloads both files into a private
// directory removed on every way out, decodes them and stores their records. Whatever the printer does, the pack
// request, the polls and both downloads together end within c_iLogFetchDeadlineMs (each download packet waits at
// most 3 s); a fetch that ran out of time fails with its stage's text and Code::Timeout.
// A cancel stops the fetch within a fraction of a second: Cancelled ("操作已取消。"), the private directory is
// removed, and the database keeps the records of each log stored whole before the cancel (one transaction per
// file), never part of a file.
LogFetchResult fetchLogs(const stPrinterInfo &printer, const Progress &progress = Progress(),
                         const Cancel &cancel = {});

// Removes the fetch directories a run of this user could not remove (it was killed, or the machine stopped) once
// nothing in them changed for a day. The window and the command-line tool call it as they start.
void removeStaleFetchDirs();

// One page of a kind, newest record first, with the texts the printer-log page shows.
struct LogPage
{
    Outcome outcome; // Failed with a message when the database cannot be used; Ok otherwise (no records: Ok)
    LogKind kind = LogKind::Print;
    qint64 pageIndex = 0; // the page read (0: first page)
    qint64 total = 0;     // records of the kind
    QStringList headers;  // column headers (7 for print, 9 for fault)
    QList<QStringList> rows;

    // Where the rows came from, so that the next or previous page can start at their edge: the printer, the page
    // size, and the record numbers of the newest and the oldest row (as stored: a number or a text; null when
    // there are no rows).
    QString printerName;
    int perPage = c_nLogPageSize;
    QVariant newestKey;
    QVariant oldestKey;

    qint64 pageCount(int perPage = c_nLogPageSize) const { return perPage > 0 ? (total + perPage - 1) / perPage : 0; }
    bool ok() const { return outcome.ok(); }
};

// Counts the records of a kind and reads page pageIndex (0-based) of perPage rows: the rows the query of the
// newest records first with an offset of pageIndex × perPage gives. A page beyond the last gives no rows and
// the total. A printer never fetched has no records. The count is the one the fetch keeps (no rows are counted),
// and the page is read from the nearer end of the table; when shown is the page next to it (of the same printer,
// kind and page size), it is read from the edge of shown's rows, so a page costs the same at any depth.
LogPage logPage(const QString &printerName, LogKind kind, qint64 pageIndex, int perPage = c_nLogPageSize,
                const LogPage &shown = LogPage());

enum class LogPageMove
{
    First,
    Previous, // from the first page: the first page
    Next,     // from the last page: beyond it, no rows
    Last      // the last page of the present total (the first when there are no records)
};

// The page a move from the page shown leads to (shown from logPage or logPageMove; an empty LogPage counts as
// the first page).
LogPage logPageMove(const QString &printerName, LogKind kind, const LogPage &shown, LogPageMove move,
                    int perPage = c_nLogPageSize);

// Only the count (no rows).
LogPage logCount(const QString &printerName, LogKind kind);

// Column names of an export row: the stored columns, times as seconds since 1970 (UTC).
QStringList logExportColumns(LogKind kind);

struct LogExportResult
{
    Outcome outcome;
    qint64 records = 0; // records handed to the sink

    bool ok() const { return outcome.ok(); }
};

// Hands every stored record of a kind to sink, oldest record number first, one at a time, without holding more
// than one record in memory. sink returns false to stop (the result is then Ok with the records so far).
LogExportResult exportLogs(const QString &printerName, LogKind kind,
                           const std::function<bool(const QStringList &values)> &sink);

// Display texts of the printer-log page, shared with the command-line tool's "show".
QStringList logHeaders(LogKind kind);

} // namespace flow
