#include "flows/logflow.h"

#include "audit/audit_log.h"
#include "audit/log_fetch.h"
#include "audit/lz5.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/models.h"
#include "core/paths.h"
#include "flows/codes.h"
#include "flows/stop.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace flow {

namespace {

// Failures of the log fetch and the log database.
const char *const c_szPackFailed = QT_TRANSLATE_NOOP("zorvex", "打印机日志打包失败，请稍后重新尝试！");
const char *const c_szDownloadFailed = QT_TRANSLATE_NOOP("zorvex", "打印机日志下载失败，请检查连接状态并重新尝试！");
const char *const c_szDecodeFailed = QT_TRANSLATE_NOOP("zorvex", "打印机日志解析失败，部分记录未能保存！");
const char *const c_szNoTempDir = QT_TRANSLATE_NOOP("zorvex", "无法创建日志临时目录，请检查磁盘空间和权限！");
const char *const c_szDbUnsafe = QT_TRANSLATE_NOOP("zorvex", "日志数据库文件不安全，已拒绝打开：%1");
const char *const c_szDbNoPermission = QT_TRANSLATE_NOOP("zorvex", "没有权限打开日志数据库：%1");
const char *const c_szDbFailed = QT_TRANSLATE_NOOP("zorvex", "日志数据库打开失败：%1");
const char *const c_szNotKept =
    QT_TRANSLATE_NOOP("zorvex", "无法使用日志数据库目录，本次获取的日志记录只在程序退出前可见，不会被保存！");

const char *const c_szPrintHeaders[] = {
    QT_TRANSLATE_NOOP("zorvex", "打印时间"), QT_TRANSLATE_NOOP("zorvex", "用户名"),
    QT_TRANSLATE_NOOP("zorvex", "计算机名"), QT_TRANSLATE_NOOP("zorvex", "文件名"),
    QT_TRANSLATE_NOOP("zorvex", "打印页数"), QT_TRANSLATE_NOOP("zorvex", "打印份数"),
    QT_TRANSLATE_NOOP("zorvex", "打印结果")};
const char *const c_szFaultHeaders[] = {
    QT_TRANSLATE_NOOP("zorvex", "故障时间"),   QT_TRANSLATE_NOOP("zorvex", "故障类型"),
    QT_TRANSLATE_NOOP("zorvex", "处理结果"),   QT_TRANSLATE_NOOP("zorvex", "相关打印时间"),
    QT_TRANSLATE_NOOP("zorvex", "相关用户名"), QT_TRANSLATE_NOOP("zorvex", "相关计算机名"),
    QT_TRANSLATE_NOOP("zorvex", "相关文件名"), QT_TRANSLATE_NOOP("zorvex", "打印页数"),
    QT_TRANSLATE_NOOP("zorvex", "打印份数")};

const char *const c_szPrintColumns[] = {"LogId",       "LogTime",  "PrintTime", "PrintPage", "PrintCopy",
                                        "PrintResult", "UserName", "HostName",  "FileName"};
const char *const c_szFaultColumns[] = {"LogId",     "LogTime", "PrintTime", "FaultTime", "PrintPage", "PrintCopy",
                                        "FaultName", "RESULT",  "UserName",  "HostName",  "FileName"};

// A time whose display text starts with "19" (time 0 and the placeholders of missing fields) shows blank.
QString timeText(const std::string &text)
{
    return text.rfind("19", 0) == 0 ? QStringLiteral(" ") : QString::fromStdString(text);
}

// Copies: the stored count when above 0, else 1 for a job with pages, else 0.
QString copiesText(int64_t copies, int64_t pages)
{
    return QString::number(copies > 0 ? copies : (pages > 0 ? 1 : 0));
}

QString resultText(int64_t result)
{
    if (result == 1)
        return QCoreApplication::translate("zorvex", "取消");
    if (result == 2)
        return QCoreApplication::translate("zorvex", "中止");
    return QCoreApplication::translate("zorvex", "完成");
}

QString databasePathText(const audit::logdata &db)
{
    return QFile::decodeName(QByteArray::fromStdString(db.path()));
}

// The text shown when the database cannot be used.
QString databaseMessage(const audit::logdata &db)
{
    using E = audit::logdata::open_error;
    const QString path = databasePathText(db);
    if (db.last_error() == E::sqlite) {
        const int err = db.last_errno();
        if (err == EACCES || err == EPERM || err == EROFS)
            return zorvex::text(c_szDbNoPermission).arg(path);
        return zorvex::text(c_szDbFailed).arg(path);
    }
    return zorvex::text(c_szDbUnsafe).arg(path);
}

// Where the records go when no database directory can be used (not even the user's own): a private directory
// of this process, so that the fetch and the page loads of one session, each with a connection of its own, see
// the same records; it goes when the program ends.
std::string sessionDir()
{
    if (!audit::database_directory().empty())
        return std::string(); // a lasting database is used
    static const audit::PrivateDir dir([] {
        QStringList bases = audit::fetchDirBases();
        bases.removeFirst(); // the user's own directories, not the shared one of the prefix
        return bases;
    }());
    return dir.isValid() ? QFile::encodeName(dir.path()).toStdString() : std::string();
}

// Opens the database of a printer's records; nullptr (with the outcome set) when it cannot be used.
std::unique_ptr<audit::logdata> openDatabase(const QString &printerName, Outcome &outcome)
{
    auto db = std::make_unique<audit::logdata>(printerName.toStdString());
    if (!db->init(sessionDir())) {
        outcome = failed(databaseMessage(*db));
        return nullptr;
    }
    outcome = succeeded();
    return db;
}

// The count the appends keep; a table that does not exist yet is empty. -1 when the database failed.
qint64 countOf(audit::logdata &db, LogKind kind)
{
    return kind == LogKind::Print ? db.print_records() : db.fault_records();
}

QVariant keyVariant(const audit::logkey &key)
{
    switch (key.type) {
    case audit::logkey::integer:
        return QVariant(qlonglong(key.i));
    case audit::logkey::real:
        return QVariant(key.d);
    case audit::logkey::text:
        return QVariant(QByteArray::fromStdString(key.s));
    case audit::logkey::none:
        break;
    }
    return QVariant();
}

audit::logkey logKey(const QVariant &value)
{
    audit::logkey key;
    switch (value.userType()) {
    case QMetaType::LongLong:
        key.type = audit::logkey::integer;
        key.i = value.toLongLong();
        break;
    case QMetaType::Double:
        key.type = audit::logkey::real;
        key.d = value.toDouble();
        break;
    case QMetaType::QByteArray:
        key.type = audit::logkey::text;
        key.s = value.toByteArray().toStdString();
        break;
    default:
        break;
    }
    return key;
}

QStringList printCells(const audit::cquery_print &r)
{
    return {timeText(r.PrintTime),
            QString::fromStdString(r.UserName),
            QString::fromStdString(r.HostName),
            QString::fromStdString(r.FileName),
            QString::number(r.PrintPage),
            copiesText(r.PrintCopy, r.PrintPage),
            resultText(r.PrintResult)};
}

QStringList faultCells(const audit::cquery_fault &r)
{
    return {timeText(r.FaultTime),
            QString::fromStdString(r.FaultName),
            QString::fromStdString(r.RESULT),
            timeText(r.PrintTime),
            QString::fromStdString(r.UserName),
            QString::fromStdString(r.HostName),
            QString::fromStdString(r.FileName),
            QString::number(r.PrintPage),
            copiesText(r.PrintCopy, r.PrintPage)};
}

// Decodes a fetched log and stores its records, straight from the decoded text in memory: nobody but this
// process reads the decoded log, so it is never written to a file. A log without records packs into a block of
// at most one byte (a token announcing nothing), which decodes to nothing: stored, as there was nothing to store.
bool storeLog(audit::logdata &db, const QString &lz5Path, bool print)
{
    audit::DecodedLog log;
    if (!audit::decompressLog(lz5Path, log))
        return QFileInfo(lz5Path).size() <= 1;
    return print ? db.print_append_text(log.data.get(), log.size) : db.fault_append_text(log.data.get(), log.size);
}

template <typename Row> struct OwnedRows
{
    std::vector<Row *> rows;
    ~OwnedRows()
    {
        for (Row *r : rows)
            delete r;
    }
};

} // namespace

QStringList logHeaders(LogKind kind)
{
    QStringList headers;
    if (kind == LogKind::Print) {
        for (const char *h : c_szPrintHeaders)
            headers << zorvex::text(h);
    } else {
        for (const char *h : c_szFaultHeaders)
            headers << zorvex::text(h);
    }
    return headers;
}

QStringList logExportColumns(LogKind kind)
{
    QStringList columns;
    if (kind == LogKind::Print) {
        for (const char *c : c_szPrintColumns)
            columns << QLatin1String(c);
    } else {
        for (const char *c : c_szFaultColumns)
            columns << QLatin1String(c);
    }
    return columns;
}

Outcome checkLogPrinter(const stPrinterInfo &printer)
{
    if (printer.Name.isEmpty())
        return {Status::NoPrinter, zorvex::text(msg::c_szSelectPrinter)};
    if (!isUsbPrinter(printer))
        return unsupported(zorvex::text(msg::c_szSelectUsbPrinter));
    int vid = 0;
    int pid = 0;
    zorvex::findPrinterVidPid(printer.Port, vid, pid);
    if (!zorvex::isK9LxProductId(pid))
        return unsupported(zorvex::text(msg::c_szUnsupportedModel));
    return succeeded();
}

void removeStaleFetchDirs()
{
    audit::removeStalePrivateDirs(audit::fetchDirBases());
}

LogFetchResult fetchLogs(const stPrinterInfo &printer, const Progress &progress, const Cancel &cancel)
{
    LogFetchResult result;
    result.outcome = checkLogPrinter(printer);
    if (result.outcome.ok())
        result.outcome = checkUsbPrinterPresent(printer);
    if (!result.outcome.ok())
        return result;

    std::unique_ptr<audit::logdata> db = openDatabase(printer.Name, result.outcome);
    if (!db)
        return result;
    result.kept = !db->is_temporary();

    // The fetched files live in a directory of our own, removed with them when this scope ends.
    const audit::PrivateDir dir(audit::fetchDirBases());
    if (!dir.isValid()) {
        result.outcome = failed(zorvex::text(c_szNoTempDir));
        return result;
    }
    const QString printLz5 = dir.filePath(audit::c_szPrintLz5);
    const QString faultLz5 = dir.filePath(audit::c_szFaultLz5);
    const zorvex::CancelScope scope(cancel);
    bool timedOut = false;
    {
        // The deadline holds for the printer's part only: storing what arrived whole is not cut short.
        const zorvex::CancelScope exchange(zorvex::CancelToken(), c_iLogFetchDeadlineMs);
        result.fetchCode = audit::fetchLogFiles(
            printer.Port, QFile::encodeName(printLz5).toStdString(), QFile::encodeName(faultLz5).toStdString(),
            [&progress](int poll, int maxPolls) { report(progress, QStringLiteral("%1/%2").arg(poll).arg(maxPolls)); });
        timedOut = result.fetchCode != audit::FETCH_DONE && pastDeadline();
    }

    if (result.fetchCode == audit::FETCH_DONE) {
        // The fault log is processed even when the print log fails.
        // Each file is stored whole or not at all; a cancel is taken between the two.
        result.printStored = !cancelRequested() && storeLog(*db, printLz5, true);
        result.faultStored = !cancelRequested() && storeLog(*db, faultLz5, false);
        if (cancelRequested() && !(result.printStored && result.faultStored))
            result.fetchCode = audit::FETCH_CANCELLED;
    }
    result.printCount = qMax<qint64>(0, countOf(*db, LogKind::Print));
    result.faultCount = qMax<qint64>(0, countOf(*db, LogKind::Fault));

    switch (result.fetchCode) {
    case audit::FETCH_DONE:
        result.outcome =
            result.printStored && result.faultStored ? succeeded() : failed(zorvex::text(c_szDecodeFailed));
        // Said even though the fetch worked: the user must not count on these records later.
        if (result.outcome.ok() && !result.kept)
            result.outcome.message = zorvex::text(c_szNotKept);
        break;
    case audit::FETCH_PACK_REFUSED:
        result.outcome = failed(zorvex::text(msg::c_szCommFailed));
        break;
    case audit::FETCH_PACK_FAILED:
        result.outcome = failed(zorvex::text(c_szPackFailed));
        break;
    case audit::FETCH_CANCELLED:
        result.outcome = cancelled();
        break;
    default:
        result.outcome = failed(zorvex::text(c_szDownloadFailed));
        break;
    }
    if (timedOut && result.outcome.status == Status::Failed)
        result.outcome.code = Code::Timeout;
    return result;
}

LogPage logCount(const QString &printerName, LogKind kind)
{
    LogPage page;
    page.kind = kind;
    page.headers = logHeaders(kind);
    page.printerName = printerName;
    if (printerName.isEmpty()) {
        page.outcome = {Status::NoPrinter, zorvex::text(msg::c_szSelectPrinter)};
        return page;
    }
    std::unique_ptr<audit::logdata> db = openDatabase(printerName, page.outcome);
    if (!db)
        return page;
    page.total = countOf(*db, kind);
    if (page.total < 0) {
        page.total = 0;
        page.outcome = failed(zorvex::text(c_szDbFailed).arg(databasePathText(*db)));
    }
    return page;
}

namespace {

// Reads page pageIndex (or the last page when last is set) inside one read transaction, so that the total and
// the rows agree while another connection appends.
LogPage readPage(const QString &printerName, LogKind kind, qint64 pageIndex, bool last, int perPage,
                 const LogPage &shown)
{
    LogPage page;
    page.kind = kind;
    page.pageIndex = pageIndex;
    page.headers = logHeaders(kind);
    page.printerName = printerName;
    page.perPage = perPage;
    if (printerName.isEmpty()) {
        page.outcome = {Status::NoPrinter, zorvex::text(msg::c_szSelectPrinter)};
        return page;
    }
    if (pageIndex < 0 || perPage <= 0) {
        page.outcome = {Status::Invalid, QString()};
        return page;
    }
    std::unique_ptr<audit::logdata> db = openDatabase(printerName, page.outcome);
    if (!db)
        return page;
    db->begin_read();
    page.total = countOf(*db, kind);
    if (page.total < 0) {
        db->end_read();
        page.total = 0;
        page.outcome = failed(zorvex::text(c_szDbFailed).arg(databasePathText(*db)));
        return page;
    }
    if (last)
        page.pageIndex = qMax<qint64>(0, page.pageCount(perPage) - 1);
    const qint64 offset = page.pageIndex * perPage;
    if (offset >= page.total) {
        db->end_read();
        return page;
    }
    const qint64 limit = qMin<qint64>(perPage, page.total - offset);

    // The rows of the query with the offset: taken from the edge of the neighbouring page shown when there is
    // one, otherwise counted from the nearer end of the table.
    audit::page_request request;
    request.limit = long(limit);
    const bool sameRows = shown.printerName == printerName && shown.kind == kind && shown.perPage == perPage &&
                          !shown.rows.isEmpty() && shown.newestKey.isValid() && shown.oldestKey.isValid();
    if (sameRows && page.pageIndex == shown.pageIndex + 1) {
        request.start = audit::page_request::below;
        request.key = logKey(shown.oldestKey);
    } else if (sameRows && page.pageIndex > 0 && page.pageIndex == shown.pageIndex - 1) {
        request.start = audit::page_request::above;
        request.key = logKey(shown.newestKey);
    } else if (offset > page.total - offset - limit) {
        request.start = audit::page_request::bottom;
        request.offset = long(page.total - offset - limit);
    } else {
        request.offset = long(offset);
    }

    audit::page_edges edges;
    bool read = false;
    if (kind == LogKind::Print) {
        OwnedRows<audit::cquery_print> rows;
        read = db->print_page(rows.rows, request, edges);
        for (size_t i = 0; read && i < rows.rows.size() && i < size_t(limit); ++i)
            page.rows << printCells(*rows.rows[i]);
    } else {
        OwnedRows<audit::cquery_fault> rows;
        read = db->fault_page(rows.rows, request, edges);
        for (size_t i = 0; read && i < rows.rows.size() && i < size_t(limit); ++i)
            page.rows << faultCells(*rows.rows[i]);
    }
    db->end_read();
    // A page whose query failed is no empty page: the records are there but could not be read.
    if (!read) {
        page.outcome = failed(zorvex::text(c_szDbFailed).arg(databasePathText(*db)));
        return page;
    }
    page.newestKey = keyVariant(edges.newest);
    page.oldestKey = keyVariant(edges.oldest);
    return page;
}

} // namespace

LogPage logPage(const QString &printerName, LogKind kind, qint64 pageIndex, int perPage, const LogPage &shown)
{
    return readPage(printerName, kind, pageIndex, false, perPage, shown);
}

LogPage logPageMove(const QString &printerName, LogKind kind, const LogPage &shown, LogPageMove move, int perPage)
{
    switch (move) {
    case LogPageMove::First:
        return readPage(printerName, kind, 0, false, perPage, shown);
    case LogPageMove::Previous:
        return readPage(printerName, kind, qMax<qint64>(0, shown.pageIndex - 1), false, perPage, shown);
    case LogPageMove::Next:
        return readPage(printerName, kind, shown.pageIndex + 1, false, perPage, shown);
    case LogPageMove::Last:
        break;
    }
    return readPage(printerName, kind, 0, true, perPage, shown);
}

LogExportResult exportLogs(const QString &printerName, LogKind kind,
                           const std::function<bool(const QStringList &values)> &sink)
{
    LogExportResult result;
    if (printerName.isEmpty()) {
        result.outcome = {Status::NoPrinter, zorvex::text(msg::c_szSelectPrinter)};
        return result;
    }
    std::unique_ptr<audit::logdata> db = openDatabase(printerName, result.outcome);
    if (!db)
        return result;
    if (countOf(*db, kind) == 0)
        return result;
    const QStringList columns = logExportColumns(kind);
    QStringList values;
    const auto visit = [&](int count, char **texts, char **names) {
        values.clear();
        // By name, so the order is that of the export columns whatever the table's.
        for (const QString &column : columns) {
            QString value;
            for (int i = 0; i < count; ++i)
                if (names[i] && column == QLatin1String(names[i])) {
                    // A single space is what the log gave no value for.
                    value = texts[i] && std::strcmp(texts[i], " ") != 0 ? QString::fromUtf8(texts[i]) : QString();
                    break;
                }
            values << value;
        }
        ++result.records;
        return sink(values);
    };
    const bool ok = kind == LogKind::Print ? db->print_each(visit) : db->fault_each(visit);
    if (!ok)
        result.outcome = failed(zorvex::text(c_szDbFailed).arg(databasePathText(*db)));
    return result;
}

} // namespace flow
