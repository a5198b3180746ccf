#include "audit/audit_log.h"

#include "core/paths.h"

#include <sqlite3.h>

#include <cstdlib>
#include <initializer_list>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace audit {

namespace {

// A decompressed log record: tokens "[" key "_" value "]", one field per key.
class clog
{
public:
    virtual ~clog() = default;
    // Takes a token (the text between the brackets); a known key followed by '_' and a value sets that field.
    virtual void set_val(const std::string &token) = 0;
    // The insert statement of the record's table; the values are bound in column order (fields()).
    virtual void get_sql(const std::string &table, std::string &sql) = 0;
    // Every field to a single space, the text stored for a field no token names.
    virtual void init() = 0;
    virtual bool is_valid() = 0;
    virtual const std::vector<const std::string *> &fields() const = 0;

protected:
    // The field index of a key, or -1; keys are '0'-'9' then 'A'.
    static int keyIndex(char key, int count)
    {
        int index = -1;
        if (key >= '0' && key <= '9')
            index = key - '0';
        else if (key == 'A')
            index = 10;
        return index < count ? index : -1;
    }
};

// A record of N fields held in key order ('0'-'9' then 'A'); fields() gives them in the insert's column order.
template <int N> class clog_fields : public clog
{
public:
    void set_val(const std::string &token) override
    {
        if (token.size() > 2 && token[1] == '_') {
            const int i = keyIndex(token[0], N);
            if (i >= 0)
                m_field[i] = token.substr(2);
        }
    }
    void init() override
    {
        for (std::string &f : m_field)
            f = " ";
    }
    bool is_valid() override
    {
        for (const std::string &f : m_field)
            if (f.empty())
                return false;
        return true;
    }
    const std::vector<const std::string *> &fields() const override { return m_order; }

protected:
    // Column order of the insert, as field indexes.
    explicit clog_fields(std::initializer_list<int> columns)
    {
        for (int i : columns)
            m_order.push_back(&m_field[i]);
    }

private:
    std::string m_field[N];
    std::vector<const std::string *> m_order;
};

// Print log, keys 0-8: 0 LogId, 1 LogTime, 2 PrintTime, 3 UserName, 4 HostName, 5 FileName, 6 PrintPage,
// 7 PrintCopy, 8 PrintResult.
class clog_print : public clog_fields<9>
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
class clog_fault : public clog_fields<11>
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

// Splits one line into tokens and hands them to the record. When the first "]" comes before the first "[",
// the token is all the text after the "[".
void parseLine(const std::string &line, clog &record)
{
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t open = line.find('[', pos);
        const size_t close = line.find(']', pos);
        if (open == std::string::npos || close == std::string::npos)
            break;
        if (close > open) {
            record.set_val(line.substr(open + 1, close - open - 1));
            pos = close + 1;
        } else {
            // Every "]" before this "[" gives the same token, the rest of the line. Setting a field is
            // idempotent, so it is taken once; a line of many "]" then costs one pass instead of one per "]".
            record.set_val(line.substr(open + 1));
            pos = open;
        }
    }
}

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

// One page, newest LogId first. The rows of the page are picked in the LogId index alone, so the rows skipped
// by the offset are never read from the table.
std::string pageSql(const std::string &table)
{
    return "SELECT * FROM " + table + " WHERE ID IN (SELECT ID FROM " + table +
           " ORDER BY LogId DESC LIMIT ? OFFSET ?) ORDER BY LogId DESC ;";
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

int cb_print_query(void *data, int columns, char **values, char **names)
{
    logdata *db = static_cast<logdata *>(data);
    if (!db->m_pPrintRows)
        return 0;
    auto *row = new cquery_print;
    for (int i = 0; i < columns; ++i)
        if (values[i] && names[i])
            row->decode(names[i], values[i]);
    db->m_pPrintRows->push_back(row);
    return 0;
}

int cb_fault_query(void *data, int columns, char **values, char **names)
{
    logdata *db = static_cast<logdata *>(data);
    if (!db->m_pFaultRows)
        return 0;
    auto *row = new cquery_fault;
    for (int i = 0; i < columns; ++i)
        if (values[i] && names[i])
            row->decode(names[i], values[i]);
    db->m_pFaultRows->push_back(row);
    return 0;
}

// ---- logdata ----

logdata::logdata(const std::string &prefix) : m_strPrefix(prefix) {}

logdata::~logdata()
{
    exit();
}

bool logdata::init()
{
    if (m_pDb)
        return true;
    m_strPath.clear();
    for (const QString &dir : zorvex::auditDatabaseDirs()) {
        const std::string d = dir.toStdString();
        if (access(d.c_str(), F_OK) == 0) {
            m_strPath = d + "/" + c_szDatabaseFile;
            break;
        }
    }
    // An empty file name gives a private temporary database.
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open(m_strPath.c_str(), &db);
    if (rc != SQLITE_OK || !db) {
        std::cout << "open database failed: " << rc << "msg: " << (db ? sqlite3_errmsg(db) : "") << std::endl;
        sqlite3_close(db);
        return false;
    }
    m_pDb = db;
    // Room for the whole LogId index of a large log, so that counting and deep pages stay in memory.
    exec("PRAGMA cache_size = -32768;", nullptr);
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
    std::cout << sql << "\n"
              << "execute sql failed: " << code << "msg: " << (m_pDb ? sqlite3_errmsg(m_pDb) : "database closed")
              << std::endl;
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
    std::cout << sql << "\n"
              << "execute sql failed: " << rc << "msg: " << (errmsg ? errmsg : "") << std::endl;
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

bool logdata::step(sqlite3_stmt *stmt, callback cb)
{
    const int columns = sqlite3_column_count(stmt);
    std::vector<char *> names(static_cast<size_t>(columns));
    std::vector<char *> values(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        names[i] = const_cast<char *>(sqlite3_column_name(stmt, i));
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            char *expanded = sqlite3_expanded_sql(stmt);
            report(expanded ? expanded : sqlite3_sql(stmt), rc);
            sqlite3_free(expanded);
            return false;
        }
        if (!cb)
            continue;
        for (int i = 0; i < columns; ++i)
            values[i] = reinterpret_cast<char *>(const_cast<unsigned char *>(sqlite3_column_text(stmt, i)));
        cb(this, columns, values.data(), names.data());
    }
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

bool logdata::append(const std::string &path, bool print)
{
    if (!m_pDb || path.empty() || m_strPrefix.empty())
        return false;
    const std::string &suffix = print ? m_strPrintSuffix : m_strFaultSuffix;
    if (!exist(suffix)) {
        if (!(print ? create_print() : create_fault()) || !exist(suffix))
            return false;
    }
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return false;

    clog_print printRecord;
    clog_fault faultRecord;
    clog &record = print ? static_cast<clog &>(printRecord) : static_cast<clog &>(faultRecord);
    std::string sql;
    record.get_sql(quoted_table(suffix), sql);
    sqlite3_stmt *raw;
    if (!prepare(sql, &raw))
        return false;
    Stmt stmt(raw);

    // One transaction for the whole file; a line that fails is reported and the others are still stored.
    if (!exec("BEGIN;", nullptr))
        return false;
    bool result = true;
    std::string line;
    while (std::getline(file, line)) {
        record.init();
        parseLine(line, record);
        if (!record.is_valid())
            continue;
        const std::vector<const std::string *> &values = record.fields();
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(raw, int(i + 1), values[i]->data(), int(values[i]->size()), SQLITE_STATIC);
        if (!step(raw, nullptr))
            result = false;
        sqlite3_reset(raw);
        sqlite3_clear_bindings(raw);
    }
    if (!exec("COMMIT;", nullptr)) {
        exec("ROLLBACK;", nullptr);
        result = false;
    }
    return result;
}

bool logdata::print_query(std::vector<cquery_print *> &rows, long offset, long limit)
{
    if (!m_pDb || m_strPrefix.empty())
        return false;
    sqlite3_stmt *raw;
    if (!prepare(pageSql(quoted_table(m_strPrintSuffix)), &raw))
        return false;
    Stmt stmt(raw);
    sqlite3_bind_int64(raw, 1, limit);
    sqlite3_bind_int64(raw, 2, offset);
    m_pPrintRows = &rows;
    const bool ok = step(raw, cb_print_query);
    m_pPrintRows = nullptr;
    return ok;
}

bool logdata::fault_query(std::vector<cquery_fault *> &rows, long offset, long limit)
{
    if (!m_pDb || m_strPrefix.empty())
        return false;
    sqlite3_stmt *raw;
    if (!prepare(pageSql(quoted_table(m_strFaultSuffix)), &raw))
        return false;
    Stmt stmt(raw);
    sqlite3_bind_int64(raw, 1, limit);
    sqlite3_bind_int64(raw, 2, offset);
    m_pFaultRows = &rows;
    const bool ok = step(raw, cb_fault_query);
    m_pFaultRows = nullptr;
    return ok;
}

} // namespace audit
