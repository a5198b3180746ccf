#include "audit/audit_log.h"

#include "audit/logline.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/safefile.h"
#include "core/userdata.h"
#include "core/UtilLog.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <initializer_list>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unistd.h>

namespace audit {

namespace {

// A decompressed log record: tokens "[" key "_" value "]", one field per key. The fields are views into the
// line being read; they are bound to the insert as they are, so a record costs no copy of its text.
class clog
{
public:
    virtual ~clog() = default;
    // Parses one line into the fields (parseLogLine); a later token for a key replaces the earlier value.
    virtual void set_line(std::string_view line) = 0;
    // The insert statement of the record's table; the values are bound in column order (bind()).
    virtual void get_sql(const std::string &table, std::string &sql) = 0;
    // Every field to a single space, the text stored for a field no token names.
    virtual void init() = 0;
    virtual bool is_valid() = 0;
    // Binds the fields to the insert's parameters in column order; they must stay valid until it has run.
    virtual void bind(sqlite3_stmt *stmt) const = 0;
};

// A record of N fields held in key order ('0'-'9' then 'A'), bound in the insert's column order.
template <int N> class clog_fields : public clog
{
public:
    void set_line(std::string_view line) final { parseLogLine(line, m_field, N); }
    void init() final
    {
        for (std::string_view &f : m_field)
            f = std::string_view(" ", 1);
    }
    bool is_valid() final
    {
        for (const std::string_view &f : m_field)
            if (f.empty())
                return false;
        return true;
    }
    void bind(sqlite3_stmt *stmt) const final
    {
        for (int i = 0; i < N; ++i) {
            const std::string_view &value = m_field[m_order[i]];
            sqlite3_bind_text(stmt, i + 1, value.data(), int(value.size()), SQLITE_STATIC);
        }
    }

protected:
    // Column order of the insert, as field indexes.
    explicit clog_fields(std::initializer_list<int> columns)
    {
        int i = 0;
        for (int c : columns)
            m_order[i++] = c;
    }

private:
    std::string_view m_field[N];
    int m_order[N] = {};
};

// Print log, keys 0-8: 0 LogId, 1 LogTime, 2 PrintTime, 3 UserName, 4 HostName, 5 FileName, 6 PrintPage,
// 7 PrintCopy, 8 PrintResult.
class clog_print final : public clog_fields<9>
{
public:
    clog_print() : clog_fields<9>({0, 1, 2, 6, 7, 8, 3, 4, 5}) {}
    void get_sql(const std::string &table, std::string &sql) override
    {
        sql = "INSERT OR IGNORE INTO " + table +
              " (LogId, LogTime, PrintTime, PrintPage, PrintCopy, PrintResult, UserName, HostName, FileName) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ? );";
    }
};

// Fault log, keys 0-9 and A: 0 LogId, 1 LogTime, 2 FaultTime, 3 FaultName, 4 RESULT, 5 PrintTime, 6 UserName,
// 7 HostName, 8 FileName, 9 PrintPage, A PrintCopy.
class clog_fault final : public clog_fields<11>
{
public:
    clog_fault() : clog_fields<11>({0, 1, 5, 2, 9, 10, 3, 4, 6, 7, 8}) {}
    void get_sql(const std::string &table, std::string &sql) override
    {
        sql = "INSERT OR IGNORE INTO " + table +
              " (LogId, LogTime, PrintTime, FaultTime, PrintPage, PrintCopy, FaultName, RESULT, UserName, "
              "HostName, FileName) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );";
    }
};

// Closes a descriptor when it goes out of scope.
struct FileCloser
{
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct StmtDeleter
{
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

const char *c_szCreatePrint = " (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                              "LogId           INTEGER NOT NULL UNIQUE,"
                              "LogTime         INTEGER NOT NULL,"
                              "PrintTime       INTEGER NOT NULL,"
                              "PrintPage       INTEGER NOT NULL,"
                              "PrintCopy       INTEGER NOT NULL,"
                              "PrintResult     INTEGER NOT NULL,"
                              "UserName        TEXT    NOT NULL,"
                              "HostName        TEXT    NOT NULL,"
                              "FileName        TEXT    NOT NULL"
                              " );";

const char *c_szCreateFault = " (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                              "LogId           INTEGER NOT NULL UNIQUE,"
                              "LogTime         INTEGER NOT NULL,"
                              "PrintTime       INTEGER NOT NULL,"
                              "FaultTime       INTEGER NOT NULL,"
                              "PrintPage       INTEGER NOT NULL,"
                              "PrintCopy       INTEGER NOT NULL,"
                              "FaultName       TEXT    NOT NULL,"
                              "RESULT          TEXT    NOT NULL,"
                              "UserName        TEXT    NOT NULL,"
                              "HostName        TEXT    NOT NULL,"
                              "FileName        TEXT    NOT NULL"
                              " );";

// Copies the value of the first column called `column` into the logdata's result text.
int copyColumn(void *data, int columns, char **values, char **names, const char *column)
{
    logdata *db = static_cast<logdata *>(data);
    for (int i = 0; i < columns; ++i) {
        if (names[i] && std::string(names[i]) == column) {
            db->m_strResult = values[i] ? values[i] : "";
            break;
        }
    }
    return 0;
}

// One page, newest LogId first; ?1 is the limit, ?2 the offset or the edge's record number. The rows skipped by an
// offset are picked in the LogId index alone, so they are never read from the table; a page next to one already
// read starts at its edge in that index.
std::string pageSql(const std::string &table, page_request::from start)
{
    switch (start) {
    case page_request::bottom:
        return "SELECT * FROM " + table + " WHERE ID IN (SELECT ID FROM " + table +
               " ORDER BY LogId ASC LIMIT ?1 OFFSET ?2) ORDER BY LogId DESC ;";
    case page_request::below:
        return "SELECT * FROM " + table + " WHERE LogId < ?2 ORDER BY LogId DESC LIMIT ?1 ;";
    case page_request::above:
        return "SELECT * FROM (SELECT * FROM " + table +
               " WHERE LogId > ?2 ORDER BY LogId ASC LIMIT ?1) ORDER BY LogId DESC ;";
    case page_request::top:
        break;
    }
    return "SELECT * FROM " + table + " WHERE ID IN (SELECT ID FROM " + table +
           " ORDER BY LogId DESC LIMIT ?1 OFFSET ?2) ORDER BY LogId DESC ;";
}

// The kept record counts: per table its count and the table's sequence number when the count was written. Every
// insert moves a table's sequence (an ignored duplicate too), so a count whose sequence is still the table's is
// the table's count, whoever wrote to the file.
const char *const c_szCountsTable = "log_counts";
const char *const c_szCreateCounts =
    "CREATE TABLE IF NOT EXISTS log_counts (tbl TEXT PRIMARY KEY, records INTEGER NOT NULL, seq INTEGER NOT NULL);";
const char *const c_szSequenceOf = "coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0)";

void bindKey(sqlite3_stmt *stmt, int index, const logkey &key)
{
    switch (key.type) {
    case logkey::integer:
        sqlite3_bind_int64(stmt, index, key.i);
        break;
    case logkey::real:
        sqlite3_bind_double(stmt, index, key.d);
        break;
    case logkey::text:
        sqlite3_bind_text(stmt, index, key.s.data(), int(key.s.size()), SQLITE_TRANSIENT);
        break;
    case logkey::none:
        sqlite3_bind_null(stmt, index);
        break;
    }
}

// The column names of a statement that has given its first row: a statement prepared again by that step (the
// schema changed in another connection) frees the names taken before it.
int columnNames(sqlite3_stmt *stmt, std::vector<char *> &names, std::vector<char *> &values)
{
    const int columns = sqlite3_column_count(stmt);
    names.resize(static_cast<size_t>(columns));
    values.resize(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        names[i] = const_cast<char *>(sqlite3_column_name(stmt, i));
    return columns;
}

// Read before the row's texts are taken: taking a number column as text changes the type it reports.
logkey columnKey(sqlite3_stmt *stmt, int column)
{
    logkey key;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        key.type = logkey::integer;
        key.i = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        key.type = logkey::real;
        key.d = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        key.type = logkey::text;
        key.s.assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                     size_t(sqlite3_column_bytes(stmt, column)));
        break;
    default:
        break;
    }
    return key;
}

} // namespace

// ---- rows ----

bool cquery::set(const char *name, const char *value)
{
    const std::string n = name;
    if (n == "LogTime")
        datetime(LogTime, value);
    else if (n == "PrintTime")
        datetime(PrintTime, value);
    else if (n == "PrintPage")
        PrintPage = std::strtol(value, nullptr, 10);
    else if (n == "PrintCopy")
        PrintCopy = std::strtol(value, nullptr, 10);
    else if (n == "UserName")
        UserName = value;
    else if (n == "HostName")
        HostName = value;
    else if (n == "FileName")
        FileName = value;
    else
        return false;
    return true;
}

void cquery::datetime(std::string &out, const char *value)
{
    const time_t seconds = static_cast<time_t>(std::strtol(value, nullptr, 10));
    struct tm local;
    if (!localtime_r(&seconds, &local)) {
        out.clear();
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(local.tm_year) + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    out = text;
}

bool cquery_print::decode(const char *name, const char *value)
{
    if (set(name, value))
        return true;
    if (std::string(name) == "PrintResult") {
        PrintResult = std::strtol(value, nullptr, 10);
        return true;
    }
    return false;
}

bool cquery_fault::decode(const char *name, const char *value)
{
    if (set(name, value))
        return true;
    const std::string n = name;
    if (n == "FaultTime")
        datetime(FaultTime, value);
    else if (n == "FaultName")
        FaultName = value;
    else if (n == "RESULT")
        RESULT = value;
    else
        return false;
    return true;
}

// ---- callbacks ----

int cb_exist(void *data, int columns, char **values, char **names)
{
    return copyColumn(data, columns, values, names, "tbl_name");
}

int cb_count(void *data, int columns, char **values, char **names)
{
    return copyColumn(data, columns, values, names, "count(*)");
}

namespace {

// A query row decoded into a new Row at the end of rows; nothing while no page is being read (rows null).
template <class Row> int appendRow(std::vector<Row *> *rows, int columns, char **values, char **names)
{
    if (!rows)
        return 0;
    auto *row = new Row;
    for (int i = 0; i < columns; ++i)
        if (values[i] && names[i])
            row->decode(names[i], values[i]);
    rows->push_back(row);
    return 0;
}

} // namespace

int cb_print_query(void *data, int columns, char **values, char **names)
{
    return appendRow(static_cast<logdata *>(data)->m_pPrintRows, columns, values, names);
}

int cb_fault_query(void *data, int columns, char **values, char **names)
{
    return appendRow(static_cast<logdata *>(data)->m_pFaultRows, columns, values, names);
}

// ---- logdata ----

std::string database_directory(std::string *why)
{
    for (const QString &d : zorvex::auditDatabaseDirs()) {
        const std::string path = QFile::encodeName(d).toStdString();
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    const QString own = zorvex::userDatabaseDir();
    const zorvex::FileError error = zorvex::ensurePrivateDir(own);
    if (error.ok())
        return QFile::encodeName(own).toStdString();
    if (why)
        *why = error.describe().toStdString();
    return std::string();
}

logdata::logdata(const std::string &prefix) : m_strPrefix(prefix) {}

logdata::~logdata()
{
    exit();
}

bool logdata::refuse(open_error why, int err, const std::string &reason)
{
    m_eOpenError = why;
    m_nOpenErrno = err;
    LOG_WRITE("open database refused: %s: %s", m_strPath.c_str(), reason.c_str());
    return false;
}

namespace {

// Opens a file of the database directory through the shared-file checks (no link followed, no FIFO waited on,
// a regular file with one name that others cannot write) and accepts it only when it is the caller's own: the
// database holds the caller's records. A missing file is fine.
logdata::open_error checkFileAt(const zorvex::SharedDir &dir, const QString &name, int flags, std::string &why,
                                int &err)
{
    zorvex::FileError error;
    const int fd = dir.openChecked(name, flags, 0600, error);
    err = error.code;
    if (fd < 0) {
        why = error.describe().toStdString();
        if (error.missing())
            return logdata::open_error::none;
        return error.kind == zorvex::FileError::Untrusted ? logdata::open_error::untrusted
                                                          : logdata::open_error::sqlite;
    }
    struct stat st;
    const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    ::close(fd);
    if (!own) {
        why = QFile::encodeName(dir.path() + "/" + name).toStdString() + " belongs to another user";
        return logdata::open_error::untrusted;
    }
    return logdata::open_error::none;
}

// Waits for another connection's lock in steps through the replaceable clock, up to c_nBusyWaitMs.
int busyWait(void *, int attempts)
{
    constexpr int stepMs = 20;
    if (attempts * stepMs >= c_nBusyWaitMs)
        return 0;
    zorvex::sleepMs(stepMs);
    return 1;
}

} // namespace

bool logdata::init(const std::string &fallbackDir)
{
    if (m_pDb)
        return true;
    m_eOpenError = open_error::none;
    m_nOpenErrno = 0;
    m_strPath.clear();
    m_bTemporary = false;
    m_strTemporaryWhy.clear();
    std::string dir = database_directory(&m_strTemporaryWhy);
    if (dir.empty()) {
        // The records then last only as long as the fallback directory (or this connection).
        dir = fallbackDir;
        m_bTemporary = true;
        LOG_WRITE("no lasting log database: %s", m_strTemporaryWhy.c_str());
    }
    if (!dir.empty()) {
        m_strPath = dir + "/" + c_szDatabaseFile;
        const zorvex::SharedDir shared(QFile::decodeName(QByteArray::fromStdString(dir)));
        if (!shared.isOpen()) {
            const zorvex::FileError &e = shared.error();
            return refuse(e.kind == zorvex::FileError::Untrusted ? open_error::untrusted : open_error::sqlite, e.code,
                          e.describe().toStdString());
        }
        // The database file is made here when missing, readable by its owner alone: the logs name users and
        // documents. The journal files are read back into the database when SQLite finds them, so they are
        // checked as well.
        const QString name = QString::fromLatin1(c_szDatabaseFile);
        for (const QString &file : {name, name + "-journal", name + "-wal", name + "-shm"}) {
            std::string why;
            int err = 0;
            const int flags = file == name ? O_WRONLY | O_CREAT : O_RDONLY;
            const open_error found = checkFileAt(shared, file, flags, why, err);
            if (found != open_error::none)
                return refuse(found, err, why);
        }
    }

    // An empty file name gives a private temporary database.
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(m_strPath.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK || !db) {
        const int err = db ? sqlite3_system_errno(db) : 0;
        LOG_WRITE("open database %s failed: %d msg: %s", m_strPath.c_str(), rc, db ? sqlite3_errmsg(db) : "");
        sqlite3_close(db);
        return refuse(rc == SQLITE_CANTOPEN && err == ELOOP ? open_error::untrusted : open_error::sqlite, err,
                      "SQLite could not open the file");
    }
    // Nothing stored in the file may run code: no triggers, no views, no schema writes, no functions with side
    // effects called from the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_handler(db, busyWait, nullptr);
    m_pDb = db;
    exec("PRAGMA trusted_schema=OFF;", nullptr);

    // The file must hold only what this program makes: tables and their indexes. Reading the schema also
    // proves the file is a database.
    m_strResult.clear();
    if (!exec("SELECT count(*) from sqlite_master where type NOT IN ('table', 'index') "
              "OR sql LIKE 'CREATE VIRTUAL%';",
              cb_count)) {
        exit();
        return refuse(open_error::sqlite, 0, "the file is not a readable database");
    }
    if (m_strResult != "0") {
        exit();
        return refuse(open_error::schema, 0, "the file holds triggers, views or virtual tables");
    }
    // SQLite's own page cache size: the counts are kept and next pages start at a record number, so nothing
    // walks a large index; a larger cache only grows the memory of an append by the size of the cache.
    return true;
}

void logdata::exit()
{
    if (m_pDb) {
        sqlite3_close(m_pDb);
        m_pDb = nullptr;
    }
}

std::string logdata::quoted_table(const std::string &suffix) const
{
    std::string quoted = "`";
    for (char c : m_strPrefix + suffix) {
        quoted += c;
        if (c == '`')
            quoted += '`';
    }
    return quoted + "`";
}

void logdata::report(const std::string &sql, int code)
{
    LOG_WRITE("%s\nexecute sql failed: %d msg: %s", sql.c_str(), code,
              m_pDb ? sqlite3_errmsg(m_pDb) : "database closed");
}

bool logdata::exec(const std::string &sql, callback cb)
{
    if (!m_pDb) {
        report(sql, SQLITE_MISUSE);
        return false;
    }
    char *errmsg = nullptr;
    const int rc = sqlite3_exec(m_pDb, sql.c_str(), cb, this, &errmsg);
    if (rc == SQLITE_OK)
        return true;
    LOG_WRITE("%s\nexecute sql failed: %d msg: %s", sql.c_str(), rc, errmsg ? errmsg : "");
    sqlite3_free(errmsg);
    return false;
}

bool logdata::prepare(const std::string &sql, sqlite3_stmt **stmt)
{
    *stmt = nullptr;
    if (!m_pDb) {
        report(sql, SQLITE_MISUSE);
        return false;
    }
    const int rc = sqlite3_prepare_v2(m_pDb, sql.c_str(), int(sql.size()), stmt, nullptr);
    if (rc != SQLITE_OK) {
        report(sql, rc);
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    return true;
}

bool logdata::step_rows(sqlite3_stmt *stmt, const row_sink &sink)
{
    int columns = 0;
    std::vector<char *> names;
    std::vector<char *> values;
    for (bool first = true;; first = false) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            char *expanded = sqlite3_expanded_sql(stmt);
            report(expanded ? expanded : sqlite3_sql(stmt), rc);
            sqlite3_free(expanded);
            return false;
        }
        if (first)
            columns = columnNames(stmt, names, values);
        for (int i = 0; i < columns; ++i)
            values[i] = reinterpret_cast<char *>(const_cast<unsigned char *>(sqlite3_column_text(stmt, i)));
        if (!sink(first, columns, values.data(), names.data()))
            return true;
    }
}

bool logdata::step(sqlite3_stmt *stmt, callback cb)
{
    return step_rows(stmt, [this, cb](bool, int columns, char **values, char **names) {
        if (cb)
            cb(this, columns, values, names);
        return true;
    });
}

bool logdata::exist(const std::string &suffix)
{
    m_strResult.clear();
    sqlite3_stmt *raw;
    if (!prepare("SELECT tbl_name from sqlite_master where type = 'table' and name = ?", &raw))
        return false;
    Stmt stmt(raw);
    const std::string name = m_strPrefix + suffix;
    sqlite3_bind_text(raw, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    return step(raw, cb_exist) && m_strResult == name;
}

long logdata::get_count(const std::string &suffix)
{
    m_strResult.clear();
    if (!exec("SELECT count(*) from " + quoted_table(suffix) + ";", cb_count) || m_strResult.empty())
        return 0;
    return std::strtol(m_strResult.c_str(), nullptr, 10);
}

long logdata::print_count()
{
    return get_count(m_strPrintSuffix);
}

long logdata::fault_count()
{
    return get_count(m_strFaultSuffix);
}

bool logdata::create_print()
{
    return exec("CREATE TABLE " + quoted_table(m_strPrintSuffix) + c_szCreatePrint, nullptr);
}

bool logdata::create_fault()
{
    return exec("CREATE TABLE " + quoted_table(m_strFaultSuffix) + c_szCreateFault, nullptr);
}

bool logdata::print_append(const std::string &path)
{
    return append(path, true);
}

bool logdata::fault_append(const std::string &path)
{
    return append(path, false);
}

bool logdata::print_append_text(const char *text, size_t size)
{
    return appendText<clog_print>(text, size, m_strPrintSuffix);
}

bool logdata::fault_append_text(const char *text, size_t size)
{
    return appendText<clog_fault>(text, size, m_strFaultSuffix);
}

bool logdata::append(const std::string &path, bool print)
{
    return print ? appendRecords<clog_print>(path, m_strPrintSuffix)
                 : appendRecords<clog_fault>(path, m_strFaultSuffix);
}

template <class Record> bool logdata::ensureTable(const std::string &suffix)
{
    if (exist(suffix))
        return true;
    return (std::is_same<Record, clog_print>::value ? create_print() : create_fault()) && exist(suffix);
}

template <class Record> bool logdata::appendRecords(const std::string &path, const std::string &suffix)
{
    if (!m_pDb || path.empty() || m_strPrefix.empty())
        return false;
    if (!ensureTable<Record>(suffix))
        return false;
    // A regular file, never reached through a link, and opened without waiting on a FIFO.
    const FileCloser file{zorvex::openNoFollowAt(AT_FDCWD, path.c_str(), O_RDONLY).fd};
    if (file.fd < 0)
        return false;
    LogLineReader reader(file.fd);
    return insertLines<Record>(reader, suffix);
}

template <class Record> bool logdata::appendText(const char *text, size_t size, const std::string &suffix)
{
    if (!m_pDb || !text || m_strPrefix.empty())
        return false;
    if (!ensureTable<Record>(suffix))
        return false;
    LogTextLines lines(text, size);
    return insertLines<Record>(lines, suffix);
}

template <class Record, class Lines> bool logdata::insertLines(Lines &reader, const std::string &suffix)
{
    Record record;
    std::string sql;
    record.get_sql(quoted_table(suffix), sql);
    sqlite3_stmt *raw;
    if (!prepare(sql, &raw))
        return false;
    Stmt stmt(raw);

    // One transaction for the whole file; a line that fails is reported and the others are still stored.
    if (!exec("BEGIN;", nullptr))
        return false;
    // The count kept for the table moves with the rows this transaction inserts; a count that no longer holds
    // (never kept, or another writer's inserts) is counted here once.
    const std::string table = m_strPrefix + suffix;
    long before = stored_count(table);
    if (before < 0)
        before = get_count(suffix);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_pDb);
    bool result = true;
    std::string_view line;
    while (reader.next(line)) {
        record.init();
        record.set_line(line);
        if (!record.is_valid())
            continue;
        // Every parameter is bound again for each line, so the bindings are never cleared.
        record.bind(raw);
        const int rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) {
            char *expanded = sqlite3_expanded_sql(raw);
            report(expanded ? expanded : sqlite3_sql(raw), rc);
            sqlite3_free(expanded);
            result = false;
        }
        sqlite3_reset(raw);
    }
    if (reader.failed())
        result = false;
    store_count(table, before + long(sqlite3_total_changes64(m_pDb) - changesBefore));
    if (!exec("COMMIT;", nullptr)) {
        exec("ROLLBACK;", nullptr);
        result = false;
    }
    return result;
}

bool logdata::each(const std::string &suffix, const row_visitor &visit)
{
    if (!m_pDb || m_strPrefix.empty())
        return false;
    sqlite3_stmt *raw;
    if (!prepare("SELECT * FROM " + quoted_table(suffix) + " ORDER BY LogId ASC ;", &raw))
        return false;
    Stmt stmt(raw);
    return step_rows(
        raw, [&visit](bool, int columns, char **values, char **names) { return visit(columns, values, names); });
}

bool logdata::print_each(const row_visitor &visit)
{
    return each(m_strPrintSuffix, visit);
}

bool logdata::fault_each(const row_visitor &visit)
{
    return each(m_strFaultSuffix, visit);
}

bool logdata::page(const std::string &suffix, const page_request &request, page_edges &edges, callback cb)
{
    edges = page_edges();
    if (!m_pDb || m_strPrefix.empty())
        return false;
    sqlite3_stmt *raw;
    if (!prepare(pageSql(quoted_table(suffix), request.start), &raw))
        return false;
    Stmt stmt(raw);
    sqlite3_bind_int64(raw, 1, request.limit);
    if (request.start == page_request::below || request.start == page_request::above)
        bindKey(raw, 2, request.key);
    else
        sqlite3_bind_int64(raw, 2, request.offset);

    int keyColumn = -1;
    return step_rows(raw, [&](bool first, int columns, char **values, char **names) {
        if (first) {
            for (int i = 0; i < columns; ++i)
                if (names[i] && std::strcmp(names[i], "LogId") == 0)
                    keyColumn = i;
        }
        if (keyColumn >= 0) {
            edges.oldest = columnKey(raw, keyColumn);
            if (first)
                edges.newest = edges.oldest;
        }
        cb(this, columns, values, names);
        return true;
    });
}

bool logdata::print_page(std::vector<cquery_print *> &rows, const page_request &request, page_edges &edges)
{
    m_pPrintRows = &rows;
    const bool ok = page(m_strPrintSuffix, request, edges, cb_print_query);
    m_pPrintRows = nullptr;
    return ok;
}

bool logdata::fault_page(std::vector<cquery_fault *> &rows, const page_request &request, page_edges &edges)
{
    m_pFaultRows = &rows;
    const bool ok = page(m_strFaultSuffix, request, edges, cb_fault_query);
    m_pFaultRows = nullptr;
    return ok;
}

bool logdata::print_query(std::vector<cquery_print *> &rows, long offset, long limit)
{
    page_edges edges;
    return print_page(rows, {page_request::top, offset, limit, {}}, edges);
}

bool logdata::fault_query(std::vector<cquery_fault *> &rows, long offset, long limit)
{
    page_edges edges;
    return fault_page(rows, {page_request::top, offset, limit, {}}, edges);
}

long logdata::stored_count(const std::string &table)
{
    if (!m_pDb)
        return -1;
    // Quietly: a database without kept counts is no failure.
    sqlite3_stmt *raw = nullptr;
    const std::string sql =
        std::string("SELECT records FROM ") + c_szCountsTable + " WHERE tbl = ?1 AND seq = " + c_szSequenceOf + " ;";
    if (sqlite3_prepare_v2(m_pDb, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return -1;
    }
    Stmt stmt(raw);
    sqlite3_bind_text(raw, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return -1;
    return long(sqlite3_column_int64(raw, 0));
}

bool logdata::store_count(const std::string &table, long records)
{
    if (!m_pDb || records < 0)
        return false;
    // Quietly as well: a count that cannot be kept (a read-only file, another connection's lock) is counted
    // again next time.
    if (sqlite3_exec(m_pDb, c_szCreateCounts, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *raw = nullptr;
    const std::string sql = std::string("INSERT OR REPLACE INTO ") + c_szCountsTable +
                            " (tbl, records, seq) VALUES (?1, ?2, " + c_szSequenceOf + ");";
    if (sqlite3_prepare_v2(m_pDb, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    Stmt stmt(raw);
    sqlite3_bind_text(raw, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(raw, 2, records);
    return sqlite3_step(raw) == SQLITE_DONE;
}

long logdata::kept_count(const std::string &suffix)
{
    if (!m_pDb || m_strPrefix.empty())
        return -1;
    if (!exist(suffix))
        return 0;
    const std::string table = m_strPrefix + suffix;
    long n = stored_count(table);
    if (n >= 0)
        return n;
    m_strResult.clear();
    if (!exec("SELECT count(*) from " + quoted_table(suffix) + ";", cb_count) || m_strResult.empty())
        return -1;
    n = std::strtol(m_strResult.c_str(), nullptr, 10);
    store_count(table, n);
    return n;
}

long logdata::print_records()
{
    return kept_count(m_strPrintSuffix);
}

long logdata::fault_records()
{
    return kept_count(m_strFaultSuffix);
}

bool logdata::begin_read()
{
    return exec("BEGIN;", nullptr);
}

void logdata::end_read()
{
    if (m_pDb && !sqlite3_get_autocommit(m_pDb))
        exec("COMMIT;", nullptr);
}

} // namespace audit
