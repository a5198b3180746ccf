#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The log database: the print and fault records of one printer in two SQLite tables named after the printer,
// appended from decompressed log files and read back one page at a time.
namespace audit {

// Name of the database file inside the first existing database directory.
inline constexpr const char *c_szDatabaseFile = "dedeveze.db";

// One row of a page query, its times already formatted for display.
class cquery
{
public:
    virtual ~cquery() = default;

    // Takes one shared column; false for a column this row does not hold.
    bool set(const char *name, const char *value);

    // Seconds since 1970 (decimal text; anything else counts as 0) as local "YYYY-MM-DD hh:mm:ss".
    // A time that local-time conversion cannot represent gives an empty text.
    static void datetime(std::string &out, const char *value);

    std::string LogTime;
    std::string PrintTime;
    std::string UserName;
    std::string HostName;
    std::string FileName;
    int64_t PrintPage = 0;
    int64_t PrintCopy = 0;
};

class cquery_print : public cquery
{
public:
    bool decode(const char *name, const char *value);

    int64_t PrintResult = 0;
};

class cquery_fault : public cquery
{
public:
    bool decode(const char *name, const char *value);

    std::string FaultTime;
    std::string FaultName;
    std::string RESULT;
};

// A record number (LogId) as stored: the column takes a number text as an integer or a real and keeps any
// other text as text, so a page edge is kept with its type and compared the way SQLite orders the column.
struct logkey
{
    enum kind
    {
        none,
        integer,
        real,
        text
    };
    kind type = none;
    int64_t i = 0;
    double d = 0;
    std::string s;

    bool valid() const { return type != none; }
    bool operator==(const logkey &o) const
    {
        return type == o.type && (type == integer ? i == o.i
                                  : type == real  ? d == o.d
                                  : type == text  ? s == o.s
                                                  : true);
    }
};

// Which rows a page query reads, all returned newest record number first.
struct page_request
{
    enum from
    {
        top,    // skip offset rows from the newest record, then limit rows
        bottom, // the limit rows that come after the oldest offset rows, counted from the oldest record
        below,  // the limit newest rows older than key
        above   // the limit oldest rows newer than key
    };
    from start = top;
    long offset = 0;
    long limit = 10;
    logkey key;
};

// Record numbers of the newest and the oldest row a page query returned (not valid when it returned none).
struct page_edges
{
    logkey newest;
    logkey oldest;
};

// Row callbacks; data is the logdata running the statement. All return 0 so that every row is delivered.
using callback = int (*)(void *data, int columns, char **values, char **names);
int cb_exist(void *data, int columns, char **values, char **names);
int cb_count(void *data, int columns, char **values, char **names);
int cb_print_query(void *data, int columns, char **values, char **names);
int cb_fault_query(void *data, int columns, char **values, char **names);

// The connection and the two tables of one printer. Used by one thread at a time; it takes no lock.
class logdata
{
public:
    explicit logdata(const std::string &prefix);
    virtual ~logdata();
    logdata(const logdata &) = delete;
    logdata &operator=(const logdata &) = delete;

    // Why init() did not open the database.
    enum class open_error
    {
        none,
        untrusted, // a link, not a regular file, another user's or writable by others (the file, a journal file
                   // or the directory)
        schema,    // it holds triggers, views or virtual tables, which this program never creates
        sqlite     // it could not be opened or read (last_errno() may tell why)
    };

    // Opens the database file in database_directory(). When there is none: the file in fallbackDir when one is
    // given, otherwise a private temporary database; is_temporary() is then true. The directory must be owned by
    // root or the caller and not writable by others unless it is sticky; the file and its journal files, when
    // present, must be regular files of the caller's that others cannot write, and the file must hold nothing but
    // tables and their indexes. Links are never followed, triggers and views never run, and a lock held by another
    // connection (the command-line tool and the window may use the database at once) is waited for through the
    // replaceable clock, at most c_nBusyWaitMs. True when open; otherwise last_error() says why.
    bool init(const std::string &fallbackDir = std::string());
    open_error last_error() const { return m_eOpenError; }
    int last_errno() const { return m_nOpenErrno; }
    void exit();
    bool is_open() const { return m_pDb != nullptr; }

    // Runs a statement that carries no values. Failures go to the diagnostic log.
    bool exec(const std::string &sql, callback cb);

    bool exist(const std::string &suffix);
    long get_count(const std::string &suffix);
    long print_count();
    long fault_count();
    bool create_print();
    bool create_fault();

    // Inserts the records of a decompressed log file, skipping record numbers already stored. False when the
    // database is closed, the table cannot be made, the file does not open, or some line was not stored (the
    // other lines are stored all the same).
    bool print_append(const std::string &path);
    bool fault_append(const std::string &path);
    // The same for a decompressed log held in memory (size bytes at text).
    bool print_append_text(const char *text, size_t size);
    bool fault_append_text(const char *text, size_t size);

    // Appends one page of rows, newest record number first. The caller owns the rows.
    bool print_query(std::vector<cquery_print *> &rows, long offset, long limit);
    bool fault_query(std::vector<cquery_fault *> &rows, long offset, long limit);

    // The same for any page_request, and the record numbers at the page's edges. A page next to one already
    // read starts from its edge (below or above its record number): the rows skipped by an offset are never
    // walked, so every page costs the same whatever its depth.
    bool print_page(std::vector<cquery_print *> &rows, const page_request &request, page_edges &edges);
    bool fault_page(std::vector<cquery_fault *> &rows, const page_request &request, page_edges &edges);

    // The number of records of a kind without counting them: the appends keep it, together with the table's
    // sequence number, in a table of counts. A table changed by a writer that does not keep it (its sequence
    // moved) or a count never kept is counted once and kept from then on. 0 for a table that does not exist.
    // -1 when a statement failed.
    long print_records();
    long fault_records();
    long kept_count(const std::string &suffix);

    // Read transaction around a count and a page query, so that both see the same records while another
    // connection appends.
    bool begin_read();
    void end_read();

    // Hands every record of a kind to visit, oldest record number first, one row at a time: column names and
    // texts (NULL for a NULL column), as stored. visit returns false to stop early; the result is then still
    // true. False when the statement failed (a missing table included).
    using row_visitor = std::function<bool(int columns, char **values, char **names)>;
    bool print_each(const row_visitor &visit);
    bool fault_each(const row_visitor &visit);

    // The table name of a suffix between backquotes, inner backquotes doubled.
    std::string quoted_table(const std::string &suffix) const;
    // Path of the open database file; empty for a temporary database.
    const std::string &path() const { return m_strPath; }
    // Whether the records go into a database that does not outlast the session (no database directory could
    // be used); temporary_reason() says why, for the diagnostic log.
    bool is_temporary() const { return m_bTemporary; }
    const std::string &temporary_reason() const { return m_strTemporaryWhy; }

    // Filled by the callbacks.
    std::string m_strResult;
    std::vector<cquery_print *> *m_pPrintRows = nullptr;
    std::vector<cquery_fault *> *m_pFaultRows = nullptr;

private:
    bool append(const std::string &path, bool print);
    template <class Record> bool appendRecords(const std::string &path, const std::string &suffix);
    template <class Record> bool appendText(const char *text, size_t size, const std::string &suffix);
    // Makes the table of a kind when it is missing.
    template <class Record> bool ensureTable(const std::string &suffix);
    template <class Record, class Lines> bool insertLines(Lines &lines, const std::string &suffix);
    bool prepare(const std::string &sql, sqlite3_stmt **stmt);
    // Steps a prepared statement to its end, handing every row's texts to sink (first: the first row), which
    // returns false to stop early; reports and returns false when a step fails.
    using row_sink = std::function<bool(bool first, int columns, char **values, char **names)>;
    bool step_rows(sqlite3_stmt *stmt, const row_sink &sink);
    // step_rows handing every row to cb.
    bool step(sqlite3_stmt *stmt, callback cb);
    void report(const std::string &sql, int code);

    bool each(const std::string &suffix, const row_visitor &visit);
    // Steps a page statement, handing each row to cb and keeping the LogId of the first and last row.
    bool page(const std::string &suffix, const page_request &request, page_edges &edges, callback cb);
    // The kept count when it still holds, else -1 (nothing kept, or the table changed since).
    long stored_count(const std::string &table);
    // Writes the count of a table with its present sequence number.
    bool store_count(const std::string &table, long records);
    bool refuse(open_error why, int err, const std::string &reason);

    std::string m_strPrefix;
    const std::string m_strPrintSuffix = "_printlog";
    const std::string m_strFaultSuffix = "_faultlog";
    std::string m_strPath;
    bool m_bTemporary = false;
    std::string m_strTemporaryWhy;
    sqlite3 *m_pDb = nullptr;
    open_error m_eOpenError = open_error::none;
    int m_nOpenErrno = 0;
};

// The directory of the database file: the first existing of the installation's database directories, else the
// user's own (zorvex::userDatabaseDir(), made 0700 when missing), so the records outlast the process; the window
// and the command-line tool of one user and variant share it, and other users never see it. Empty when neither
// can be used; why then says why.
std::string database_directory(std::string *why = nullptr);

// Longest wait for another connection's lock before a statement fails as busy.
constexpr int c_nBusyWaitMs = 5000;

} // namespace audit
