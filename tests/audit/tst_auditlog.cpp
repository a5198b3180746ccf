#include "audit/audit_log.h"
#include "audit/logline.h"
#include "core/paths.h"
#include "tests/support/testprefix.h"

#include <QtTest>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>

#include <sys/stat.h>

namespace {

// Writes text to a new file in dir and returns its path.
std::string writeLog(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    return file.fileName().toStdString();
}

template <class T> struct Rows
{
    std::vector<T *> list;
    ~Rows() { qDeleteAll(list); }
};

// Column values of a table read through a separate connection, one string per row ("a|b|c").
QStringList rawRows(const std::string &dbPath, const QString &sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            out << cols.join('|');
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Sets the TZ variable for the lifetime of the object.
struct TimeZone
{
    QByteArray old;
    bool had;
    explicit TimeZone(const char *tz) : old(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~TimeZone()
    {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
};

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ZORVEX_FIXTURES_DIR "/lz5/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestAuditLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A database in the first database directory of a fresh prefix.
    std::unique_ptr<audit::logdata> openDb(const std::string &prefix = "Printer A")
    {
        testsupport::freshInstallPrefix();
        QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
        auto db = std::make_unique<audit::logdata>(prefix);
        if (!db->init())
            return nullptr;
        return db;
    }

private slots:
    // Times below are written for UTC.
    void initTestCase()
    {
        qputenv("TZ", "UTC0");
        tzset();
    }

    void databaseDirectoryChoice()
    {
        testsupport::freshInstallPrefix();
        const QStringList dirs = zorvex::auditDatabaseDirs();
        QCOMPARE(dirs.size(), 3);
        // None exists: the user's own directory, made private to the user; the records outlast the connection.
        const QString own = zorvex::userDatabaseDir();
        {
            audit::logdata db("p");
            QVERIFY(db.init());
            QCOMPARE(QString::fromStdString(db.path()), own + "/dedeveze.db");
            QVERIFY(!db.is_temporary());
            QVERIFY(db.print_append(writeLog(m_dir, "one.log", "[0_1][3_u]\n")));
        }
        {
            audit::logdata db("p");
            QVERIFY(db.init());
            QCOMPARE(db.print_count(), 1L);
        }
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(own).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(::stat(QFile::encodeName(own + "/dedeveze.db").constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        // The user's directory unusable (something else at its name, or a directory others can write): a private
        // temporary database, usable while it lives, no file anywhere, and said to be temporary.
        QVERIFY(QDir(own).removeRecursively());
        for (const char *plant : {"file", "group-writable"}) {
            if (qstrcmp(plant, "file") == 0) {
                QFile f(own);
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QFile::remove(own) && QDir().mkdir(own));
                QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0770), 0);
            }
            audit::logdata db("p");
            QVERIFY(db.init());
            QVERIFY(db.path().empty());
            QVERIFY(db.is_temporary());
            QVERIFY(!db.temporary_reason().empty());
            QVERIFY(db.print_append(writeLog(m_dir, "one.log", "[0_1][3_u]\n")));
            QCOMPARE(db.print_count(), 1L);
        }
        QVERIFY(QDir(own).removeRecursively());
        // The first existing of the three, in order.
        QDir().mkpath(dirs[2]);
        {
            audit::logdata db("p");
            QVERIFY(db.init());
            QCOMPARE(QString::fromStdString(db.path()), dirs[2] + "/dedeveze.db");
        }
        QDir().mkpath(dirs[1]);
        {
            audit::logdata db("p");
            QVERIFY(db.init());
            QVERIFY(db.init()); // already open
            QCOMPARE(QString::fromStdString(db.path()), dirs[1] + "/dedeveze.db");
            QVERIFY(db.print_append(writeLog(m_dir, "one.log", "[0_1][3_u]\n")));
        }
        QVERIFY(QFile::exists(dirs[1] + "/dedeveze.db"));
        // The records stay in the file for the next object.
        audit::logdata again("p");
        QVERIFY(again.init());
        QCOMPARE(again.print_count(), 1L);
    }

    void appendFixturesTwice_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("file");
        QTest::addColumn<long>("count");
        QTest::newRow("print") << true << "print_small.log" << 50L;
        QTest::newRow("fault") << false << "fault_small.log" << 30L;
    }
    void appendFixturesTwice()
    {
        QFETCH(bool, print);
        QFETCH(QString, file);
        QFETCH(long, count);
        auto db = openDb();
        QVERIFY(db);
        const std::string path = writeLog(m_dir, "f.log", fixture(file.toLatin1().constData()));
        QCOMPARE(print ? db->print_count() : db->fault_count(), 0L); // no table yet
        QVERIFY(print ? db->print_append(path) : db->fault_append(path));
        QCOMPARE(print ? db->print_count() : db->fault_count(), count);
        QCOMPARE(print ? db->fault_count() : db->print_count(), 0L);
        QVERIFY(print ? db->print_append(path) : db->fault_append(path));
        QCOMPARE(print ? db->print_count() : db->fault_count(), count);
    }

    // A decoded log appended from memory stores what the same text appended from a file stores.
    void textAppendMatchesFileAppend_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("print fixture") << true << fixture("print_small.log");
        QTest::newRow("fault fixture") << false << fixture("fault_small.log");
        QTest::newRow("no final line feed, empty lines") << true << QByteArray("[0_1][3_a]\n\n\n[0_2][3_b]");
        QTest::newRow("stray brackets") << false << QByteArray("x]y[0_9]\n[1_][0_3][3_]]\n]\n[");
        QTest::newRow("one line feed") << true << QByteArray("\n");
    }
    void textAppendMatchesFileAppend()
    {
        QFETCH(bool, print);
        QFETCH(QByteArray, text);
        auto fromFile = openDb("File");
        QVERIFY(fromFile);
        audit::logdata fromText("Text");
        QVERIFY(fromText.init());
        const std::string path = writeLog(m_dir, "t.log", text);
        QVERIFY(print ? fromFile->print_append(path) : fromFile->fault_append(path));
        QVERIFY(print ? fromText.print_append_text(text.constData(), size_t(text.size()))
                      : fromText.fault_append_text(text.constData(), size_t(text.size())));
        const QString table = print ? "_printlog" : "_faultlog";
        const QStringList stored = rawRows(fromFile->path(), "SELECT * FROM `File" + table + "` ORDER BY ID");
        QVERIFY(!stored.isEmpty());
        QCOMPARE(rawRows(fromFile->path(), "SELECT * FROM `Text" + table + "` ORDER BY ID"), stored);
        QCOMPARE(print ? fromText.print_records() : fromText.fault_records(), long(stored.size()));
    }

    // Fields go to their columns; a field no token names is stored as a single space.
    void recordParsing_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("row");
        QTest::newRow("full print record")
            << true << QByteArray("[0_17][1_1650000000][2_1650000001][3_alice][4_PC-01][5_report.pdf][6_3][7_1][8_0]")
            << "17|1650000000|1650000001|3|1|0|alice|PC-01|report.pdf";
        QTest::newRow("missing fields are single spaces")
            << true << QByteArray("[0_5][3_bob]") << "5| | | | | |bob| | ";
        QTest::newRow("closing bracket before opening") << true << QByteArray("x]y[0_9]") << "9| | | | | | | | ";
        // Five million "]" before the record: parsed in one pass (one pass per "]" would take many minutes).
        QTest::newRow("many closing brackets before opening") << true << QByteArray(5000000, ']') + "[0_15][3_z]"
                                                              << "15| | | | | |z| | ";
        // A "]" after every token: each one before the next "[" makes a rest-of-line token (600 KB here; taken as
        // a copy of the rest each time, this line cost seconds). The last token wins.
        QTest::newRow("closing bracket after every token") << true << QByteArray("[0_a]]").repeated(100000) + "[3_u]]"
                                                           << "a| | | | | |u| | ";
        QTest::newRow("rest-of-line token last") << true << QByteArray("[3_u]x][0_7") << "7| | | | | |u| | ";
        QTest::newRow("two-byte token ignored") << true << QByteArray("[0_4][1_][3_u]") << "4| | | | | |u| | ";
        QTest::newRow("print keys 9 and A ignored")
            << true << QByteArray("[0_6][9_x][A_y][B_z][a_w][0x7]") << "6| | | | | | | | ";
        QTest::newRow("later token replaces earlier")
            << true << QByteArray("[0_1][3_a][3_b]text[0_2]") << "2| | | | | |b| | ";
        QTest::newRow("unclosed token") << true << QByteArray("[0_8][3_open") << "8| | | | | | | | ";
        QTest::newRow("value with brackets inside") << true << QByteArray("[0_3][5_a[b].txt]") << "3| | | | | | | |a[b";
        QTest::newRow("full fault record")
            << false
            << QByteArray("[0_5][1_1650000846][2_1650002924][3_缺纸][4_已处理][5_1650000757][6_lihua]"
                          "[7_DESKTOP-HNWAF80][8_培训材料.xls][9_2][A_1]")
            << "5|1650000846|1650000757|1650002924|2|1|缺纸|已处理|lihua|DESKTOP-HNWAF80|培训材料.xls";
        QTest::newRow("fault keys 9 and A") << false << QByteArray("[0_1][9_4][A_2]") << "1| | | |4|2| | | | | ";
    }
    void recordParsing()
    {
        QFETCH(bool, print);
        QFETCH(QByteArray, line);
        QFETCH(QString, row);
        auto db = openDb();
        QVERIFY(db);
        const std::string path = writeLog(m_dir, "r.log", line + "\n");
        QVERIFY(print ? db->print_append(path) : db->fault_append(path));
        const QString cols = print ? "LogId, LogTime, PrintTime, PrintPage, PrintCopy, PrintResult, UserName, "
                                     "HostName, FileName"
                                   : "LogId, LogTime, PrintTime, FaultTime, PrintPage, PrintCopy, FaultName, "
                                     "RESULT, UserName, HostName, FileName";
        const QString table = print ? "`Printer A_printlog`" : "`Printer A_faultlog`";
        QCOMPARE(rawRows(db->path(), "SELECT " + cols + " FROM " + table), QStringList{row});
    }

    // Lines end at line feeds; the last needs none; an empty line inside the file is a row of spaces, kept once.
    void lineSplitting()
    {
        auto db = openDb();
        QVERIFY(db);
        QVERIFY(db->print_append(writeLog(m_dir, "l.log", "[0_1]\n\n[0_2]\n\n[0_3]")));
        QCOMPARE(rawRows(db->path(), "SELECT LogId FROM `Printer A_printlog` ORDER BY ID"),
                 (QStringList{"1", " ", "2", "3"}));
    }

    // 23 records: newest first, pages by offset and limit; numbers read back from the text columns.
    void pageQueries()
    {
        auto db = openDb();
        QVERIFY(db);
        QByteArray text;
        for (int id = 1; id <= 23; ++id)
            text += QStringLiteral("[0_%1][1_%2][2_1650000000][3_user%1][4_host][5_doc%1.pdf][6_%1][7_2][8_%3]\n")
                        .arg(id)
                        .arg(1650000000 + id)
                        .arg(id % 3)
                        .toUtf8();
        // Written in shuffled order: the order comes from LogId, not from insertion.
        QList<QByteArray> lines = text.trimmed().split('\n');
        std::reverse(lines.begin() + 5, lines.end());
        QVERIFY(db->print_append(writeLog(m_dir, "p.log", lines.join('\n'))));
        QCOMPARE(db->print_count(), 23L);

        Rows<audit::cquery_print> first;
        QVERIFY(db->print_query(first.list, 0, 10));
        QCOMPARE(int(first.list.size()), 10);
        QCOMPARE(first.list[0]->UserName, std::string("user23"));
        QCOMPARE(first.list[0]->PrintPage, 23LL);
        QCOMPARE(first.list[0]->PrintCopy, 2LL);
        QCOMPARE(first.list[0]->PrintResult, 2LL);
        QCOMPARE(first.list[0]->LogTime, std::string("2022-04-15 05:20:23"));
        QCOMPARE(first.list[0]->PrintTime, std::string("2022-04-15 05:20:00"));
        QCOMPARE(first.list[0]->FileName, std::string("doc23.pdf"));
        QCOMPARE(first.list[9]->UserName, std::string("user14"));

        Rows<audit::cquery_print> last;
        QVERIFY(db->print_query(last.list, 20, 10));
        QCOMPARE(int(last.list.size()), 3);
        QCOMPARE(last.list[0]->UserName, std::string("user3"));
        QCOMPARE(last.list[2]->UserName, std::string("user1"));

        // Rows are appended to what the caller's list holds.
        QVERIFY(db->print_query(last.list, 22, 10));
        QCOMPARE(int(last.list.size()), 4);
        QCOMPARE(last.list[3]->UserName, std::string("user1"));
    }

    // Pages read from the edge of the page before or after (below its oldest or above its newest record number)
    // and from the oldest end are the pages of the query with an offset, whatever types the record numbers
    // have: the column keeps a value that is not a number as text, which orders after every number, and
    // spellings of one number are one record.
    void edgePagesMatchOffsetPages_data()
    {
        QTest::addColumn<QStringList>("ids"); // "-": a line without a record number (stored as a space)
        QTest::addColumn<int>("perPage");
        QTest::newRow("23 records, pages of 10") << [] {
            QStringList ids;
            for (int i = 1; i <= 23; ++i)
                ids << QString::number(i);
            return ids;
        }() << 10;
        QTest::newRow("exactly two pages") << [] {
            QStringList ids;
            for (int i = 20; i >= 1; --i)
                ids << QString::number(i);
            return ids;
        }() << 10;
        QTest::newRow("one record") << QStringList{"7"} << 10;
        QTest::newRow("no records") << QStringList{} << 10;
        QTest::newRow("pages of one") << QStringList{"3", "1", "2", "5", "4"} << 1;
        QTest::newRow("reals between integers") << QStringList{"1", "1.5", "2", "2.25", "2.5", "3", "0.5"} << 2;
        QTest::newRow("one number spelt three ways") << QStringList{"1000", "1e3", "1000.0", "999", "1001"} << 2;
        QTest::newRow("extremes")
            << QStringList{"-9223372036854775808", "9223372036854775807", "0", "-1", "99999999999999999999", "1e308"}
            << 4;
        QTest::newRow("texts after numbers")
            << QStringList{"9]", "abc", "-", "12", "x y", "Abc", "ab", "-3", "5.5"} << 3;
    }
    void edgePagesMatchOffsetPages()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, perPage);
        auto db = openDb();
        QVERIFY(db);
        QByteArray text;
        for (int n = 0; n < ids.size(); ++n)
            text +=
                (ids[n] == "-" ? QByteArray() : "[0_" + ids[n].toUtf8() + "]") + "[3_u" + QByteArray::number(n) + "]\n";
        QVERIFY(db->print_append(writeLog(m_dir, "k.log", text)));
        const long total = db->print_count();
        QCOMPARE(db->print_records(), total);

        // The pages of the query with an offset, as the users they show.
        const auto offsetPage = [&](long offset) {
            return rawRows(db->path(), QStringLiteral("SELECT UserName FROM `Printer A_printlog` ORDER BY LogId DESC "
                                                      "LIMIT %1 OFFSET %2")
                                           .arg(perPage)
                                           .arg(offset));
        };
        const auto read = [&](const audit::page_request &request, audit::page_edges &edges) {
            Rows<audit::cquery_print> rows;
            QStringList users;
            if (!db->print_page(rows.list, request, edges))
                return QStringList{"failed"};
            for (const audit::cquery_print *r : rows.list)
                users << QString::fromStdString(r->UserName);
            return users;
        };
        const long pages = (total + perPage - 1) / perPage;

        // Down from the newest page, each page below the one before.
        audit::page_request request;
        request.limit = perPage;
        audit::page_edges edges;
        QCOMPARE(read(request, edges), offsetPage(0));
        for (long p = 1; p <= pages; ++p) {
            QCOMPARE(edges.newest.valid(), true);
            request.start = audit::page_request::below;
            request.key = edges.oldest;
            audit::page_edges next;
            QCOMPARE(read(request, next), offsetPage(p * perPage));
            QCOMPARE(next.newest.valid(), p < pages);
            edges = next;
        }
        // Up from the oldest page, each page above the one after; the oldest page counted from the oldest end.
        if (total == 0)
            return;
        const long lastRows = total - (pages - 1) * perPage;
        request = audit::page_request();
        request.start = audit::page_request::bottom;
        request.limit = lastRows;
        QCOMPARE(read(request, edges), offsetPage((pages - 1) * perPage));
        for (long p = pages - 2; p >= 0; --p) {
            request.start = audit::page_request::above;
            request.limit = perPage;
            request.key = edges.newest;
            QCOMPARE(read(request, edges), offsetPage(p * perPage));
        }
        request.start = audit::page_request::above;
        request.limit = perPage;
        request.key = edges.newest;
        QCOMPARE(read(request, edges), QStringList());
        // Any page counted from the oldest end.
        for (long p = 0; p < pages; ++p) {
            request = audit::page_request();
            request.start = audit::page_request::bottom;
            request.limit = qMin<long>(perPage, total - p * perPage);
            request.offset = total - p * perPage - request.limit;
            QCOMPARE(read(request, edges), offsetPage(p * perPage));
        }
    }

    // The count the appends keep is the table's count after every kind of writer: this program's appends, a
    // database written before counts were kept, and another program's inserts.
    void keptCountFollowsEveryWriter()
    {
        auto db = openDb();
        QVERIFY(db);
        QCOMPARE(db->print_records(), 0L); // no table yet
        QVERIFY(db->print_append(writeLog(m_dir, "a.log", "[0_1]\n[0_2]\n[0_3]\n")));
        QCOMPARE(db->print_records(), 3L);
        QCOMPARE(rawRows(db->path(), "SELECT records FROM log_counts WHERE tbl = 'Printer A_printlog'"),
                 QStringList{"3"});
        QVERIFY(db->print_append(writeLog(m_dir, "b.log", "[0_2]\n[0_3]\n[0_4]\n")));
        QCOMPARE(db->print_records(), 4L);
        QVERIFY(db->fault_append(writeLog(m_dir, "f.log", "[0_1]\n")));
        QCOMPARE(db->fault_records(), 1L);
        QCOMPARE(db->print_records(), 4L);

        const auto rawExec = [&](const char *sql) {
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(db->path().c_str(), &raw), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        };
        // Another program inserts a record, and another tries a duplicate: counted afresh, then kept.
        rawExec("INSERT INTO `Printer A_printlog` (LogId, LogTime, PrintTime, PrintPage, PrintCopy, PrintResult, "
                "UserName, HostName, FileName) VALUES (9, 0, 0, 0, 0, 0, '', '', '')");
        rawExec("INSERT OR IGNORE INTO `Printer A_printlog` (LogId, LogTime, PrintTime, PrintPage, PrintCopy, "
                "PrintResult, UserName, HostName, FileName) VALUES (9, 0, 0, 0, 0, 0, '', '', '')");
        QCOMPARE(db->print_records(), 5L);
        QCOMPARE(rawRows(db->path(), "SELECT records FROM log_counts WHERE tbl = 'Printer A_printlog'"),
                 QStringList{"5"});
        // A database from before counts were kept.
        rawExec("DROP TABLE log_counts");
        QCOMPARE(db->print_records(), 5L);
        QVERIFY(db->print_append(writeLog(m_dir, "c.log", "[0_10]\n")));
        QCOMPARE(db->print_records(), 6L);
        QCOMPARE(db->fault_records(), 1L);
        QCOMPARE(db->print_count(), 6L);
        db->exit();
        QCOMPARE(db->print_records(), -1L);
    }

    void faultPageQuery()
    {
        auto db = openDb();
        QVERIFY(db);
        QVERIFY(db->fault_append(writeLog(m_dir, "f.log", fixture("fault_small.log"))));
        Rows<audit::cquery_fault> rows;
        QVERIFY(db->fault_query(rows.list, 0, 1));
        QCOMPARE(int(rows.list.size()), 1);
        // The fixture's newest record, read from the file itself.
        const QList<QByteArray> lines = fixture("fault_small.log").trimmed().split('\n');
        QRegularExpression re(
            "\\[0_(\\d+)\\]\\[1_(\\d+)\\]\\[2_(\\d+)\\]\\[3_([^\\]]*)\\]\\[4_([^\\]]*)\\]\\[5_(\\d+)\\]"
            "\\[6_([^\\]]*)\\]\\[7_([^\\]]*)\\]\\[8_([^\\]]*)\\]\\[9_(\\d+)\\]\\[A_(\\d+)\\]");
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(lines.last()));
        QVERIFY(m.hasMatch());
        const audit::cquery_fault &r = *rows.list[0];
        std::string t;
        audit::cquery::datetime(t, m.captured(2).toUtf8().constData());
        QCOMPARE(r.LogTime, t);
        audit::cquery::datetime(t, m.captured(3).toUtf8().constData());
        QCOMPARE(r.FaultTime, t);
        audit::cquery::datetime(t, m.captured(6).toUtf8().constData());
        QCOMPARE(r.PrintTime, t);
        QCOMPARE(QString::fromStdString(r.FaultName), m.captured(4));
        QCOMPARE(QString::fromStdString(r.RESULT), m.captured(5));
        QCOMPARE(QString::fromStdString(r.UserName), m.captured(7));
        QCOMPARE(QString::fromStdString(r.HostName), m.captured(8));
        QCOMPARE(QString::fromStdString(r.FileName), m.captured(9));
        QCOMPARE(r.PrintPage, m.captured(10).toLongLong());
        QCOMPARE(r.PrintCopy, m.captured(11).toLongLong());
    }

    // Quotes, backquotes and semicolons in the printer name and in values are stored as they are.
    void hostileTextRoundTrips()
    {
        const std::string name = "Evil`; DROP TABLE x; --'\" printer";
        auto db = openDb(name);
        QVERIFY(db);
        const QByteArray line = "[0_1][3_O'Brien][4_a'); DELETE FROM x; --][5_`back`quote`;.pdf][6_2]";
        QVERIFY(db->print_append(writeLog(m_dir, "h.log", line + "\n[0_2][3_'][4_''][5_`]\n")));
        QVERIFY(db->fault_append(writeLog(m_dir, "hf.log", "[0_1][3_it's][4_\"done\";][8_x`y]\n")));
        QCOMPARE(db->print_count(), 2L);
        QCOMPARE(db->fault_count(), 1L);
        QVERIFY(db->exist("_printlog"));
        QVERIFY(db->exist("_faultlog"));
        QVERIFY(!db->exist("_otherlog"));

        Rows<audit::cquery_print> rows;
        QVERIFY(db->print_query(rows.list, 0, 10));
        QCOMPARE(int(rows.list.size()), 2);
        QCOMPARE(rows.list[0]->UserName, std::string("'"));
        QCOMPARE(rows.list[0]->HostName, std::string("''"));
        QCOMPARE(rows.list[0]->FileName, std::string("`"));
        QCOMPARE(rows.list[1]->UserName, std::string("O'Brien"));
        QCOMPARE(rows.list[1]->HostName, std::string("a'); DELETE FROM x; --"));
        QCOMPARE(rows.list[1]->FileName, std::string("`back`quote`;.pdf"));
        Rows<audit::cquery_fault> faults;
        QVERIFY(db->fault_query(faults.list, 0, 10));
        QCOMPARE(int(faults.list.size()), 1);
        QCOMPARE(faults.list[0]->FaultName, std::string("it's"));
        QCOMPARE(faults.list[0]->RESULT, std::string("\"done\";"));
        QCOMPARE(faults.list[0]->FileName, std::string("x`y"));
        // The table has exactly the printer's name plus the suffix.
        QCOMPARE(rawRows(db->path(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Evil%' "
                                     "ORDER BY name"),
                 (QStringList{QString::fromStdString(name + "_faultlog"), QString::fromStdString(name + "_printlog")}));
    }

    // A line whose insert fails is reported; the lines around it are stored and the append reports false.
    void failingLineKeepsOthers()
    {
        auto db = openDb();
        QVERIFY(db);
        // The table as the program makes it, but refusing record 7 through a foreign key (triggers never run on
        // the program's connection, and the insert ignores the other constraints).
        QVERIFY(db->exec("PRAGMA foreign_keys = ON; CREATE TABLE allowed (id INTEGER PRIMARY KEY);"
                         "INSERT INTO allowed VALUES (6), (8);"
                         "CREATE TABLE `Printer A_printlog` (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                         "LogId INTEGER NOT NULL UNIQUE REFERENCES allowed (id), LogTime INTEGER NOT NULL,"
                         "PrintTime INTEGER NOT NULL, PrintPage INTEGER NOT NULL, PrintCopy INTEGER NOT NULL,"
                         "PrintResult INTEGER NOT NULL, UserName TEXT NOT NULL, HostName TEXT NOT NULL,"
                         "FileName TEXT NOT NULL);",
                         nullptr));
        QVERIFY(!db->print_append(writeLog(m_dir, "t.log", "[0_6]\n[0_7]\n[0_8]\n")));
        QCOMPARE(rawRows(db->path(), "SELECT LogId FROM `Printer A_printlog` ORDER BY LogId"), (QStringList{"6", "8"}));
    }

    // The scans of a line examine at most twice its bytes plus one per "[", and doubling a line doubles that:
    // no line, however it mixes brackets, costs more than a linear pass.
    void lineParsingIsLinear_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("closing bracket after every token") << QByteArray("[0_a]]");
        QTest::newRow("closing brackets only") << QByteArray("]");
        QTest::newRow("opening brackets only") << QByteArray("[");
        QTest::newRow("closed, then opened") << QByteArray("][");
        QTest::newRow("empty tokens") << QByteArray("[]");
        QTest::newRow("text between") << QByteArray("x]y[");
        QTest::newRow("records") << QByteArray("[0_17][1_1650000000][3_alice][5_a.pdf]");
        QTest::newRow("open value") << QByteArray("[0_") + QByteArray(50, 'v');
    }
    void lineParsingIsLinear()
    {
        QFETCH(QByteArray, unit);
        size_t previous = 0;
        for (int repeat : {20000, 40000, 80000}) {
            const QByteArray line = unit.repeated(repeat) + "[0_1]";
            std::string_view fields[11];
            const size_t examined =
                audit::parseLogLine(std::string_view(line.constData(), size_t(line.size())), fields, 11);
            QVERIFY2(examined <= 2 * size_t(line.size()) + size_t(line.count('[')),
                     qPrintable(QStringLiteral("%1 bytes examined for %2").arg(examined).arg(line.size())));
            if (previous)
                QVERIFY2(examined <= 2 * previous + 64,
                         qPrintable(QStringLiteral("%1 after %2").arg(examined).arg(previous)));
            previous = examined;
        }
    }

    // Lines are read in large pieces: lines cut by a piece's end and a line longer than the first piece (3 MiB)
    // come out whole.
    void longLinesAndPieceEnds()
    {
        auto db = openDb();
        QVERIFY(db);
        QByteArray text;
        int id = 0;
        while (text.size() < (3 << 20)) {
            ++id;
            text += "[0_" + QByteArray::number(id) + "][3_" + QByteArray(id % 61, 'u') + "]\n";
        }
        const QByteArray longName(3 << 20, 'L');
        text += "[0_0][5_" + longName + "]\n";
        text += "[0_" + QByteArray::number(++id) + "][3_last]";
        QVERIFY(db->print_append(writeLog(m_dir, "long.log", text)));
        QCOMPARE(db->print_count(), long(id + 1));
        QCOMPARE(rawRows(db->path(), "SELECT length(FileName) FROM `Printer A_printlog` WHERE LogId = 0"),
                 QStringList{QString::number(longName.size())});
        QCOMPARE(rawRows(db->path(), "SELECT count(*) FROM `Printer A_printlog` WHERE length(UserName) = LogId % 61 "
                                     "OR UserName = ' '"),
                 QStringList{QString::number(id)}); // every row but the last one, the long one included
        QCOMPARE(rawRows(db->path(), "SELECT UserName FROM `Printer A_printlog` WHERE LogId = " + QString::number(id)),
                 QStringList{"last"});
    }

    void refusals()
    {
        auto db = openDb();
        QVERIFY(db);
        const std::string log = writeLog(m_dir, "x.log", "[0_1]\n");
        // Missing file, empty path.
        QVERIFY(!db->print_append(m_dir.filePath("missing.log").toStdString()));
        QVERIFY(!db->fault_append(""));
        // A link to the log, and a FIFO in its place: refused at once.
        QVERIFY(QFile::link(QString::fromStdString(log), m_dir.filePath("link.log")));
        QVERIFY(!db->print_append(m_dir.filePath("link.log").toStdString()));
        const QByteArray fifo = QFile::encodeName(m_dir.filePath("fifo.log"));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(!db->print_append(fifo.toStdString()));
        QCOMPARE(db->print_count(), 0L);
        // Missing tables: count 0, query false and no rows.
        QCOMPARE(db->fault_count(), 0L);
        Rows<audit::cquery_fault> rows;
        QVERIFY(!db->fault_query(rows.list, 0, 10));
        QVERIFY(rows.list.empty());
        // Empty prefix.
        audit::logdata noName("");
        QVERIFY(noName.init());
        QVERIFY(!noName.print_append(log));
        Rows<audit::cquery_print> prows;
        QVERIFY(!noName.print_query(prows.list, 0, 10));
        // Closed database.
        db->exit();
        QVERIFY(!db->print_append(log));
        QCOMPARE(db->print_count(), 0L);
        QVERIFY(!db->print_query(prows.list, 0, 10));
        QVERIFY(prows.list.empty());
    }

    void datetime_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << QByteArray("UTC0") << QByteArray("1650000000") << "2022-04-15 05:20:00";
        QTest::newRow("east of UTC, 0") << QByteArray("CST-8") << QByteArray("0") << "1970-01-01 08:00:00";
        QTest::newRow("west of UTC, 0") << QByteArray("EST5") << QByteArray("0") << "1969-12-31 19:00:00";
        QTest::newRow("space placeholder") << QByteArray("UTC0") << QByteArray(" ") << "1970-01-01 00:00:00";
        QTest::newRow("not a number") << QByteArray("UTC0") << QByteArray("abc") << "1970-01-01 00:00:00";
        QTest::newRow("leading digits") << QByteArray("UTC0") << QByteArray("61x") << "1970-01-01 00:01:01";
        QTest::newRow("negative") << QByteArray("UTC0") << QByteArray("-1") << "1969-12-31 23:59:59";
    }
    void datetime()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        TimeZone zone(tz.constData());
        std::string out = "old";
        audit::cquery::datetime(out, value.constData());
        QCOMPARE(QString::fromStdString(out), text);
    }

    void rowDecoding()
    {
        audit::cquery_print p;
        QCOMPARE(p.PrintPage, 0LL);
        QVERIFY(p.UserName.empty());
        QVERIFY(p.decode("PrintResult", "2"));
        QVERIFY(p.decode("PrintCopy", "12"));
        QVERIFY(!p.decode("LogId", "5"));
        QVERIFY(!p.decode("FaultName", "x"));
        QCOMPARE(p.PrintResult, 2LL);
        QCOMPARE(p.PrintCopy, 12LL);
        audit::cquery_fault f;
        QVERIFY(f.decode("RESULT", "ok"));
        QVERIFY(!f.decode("ID", "1"));
        QVERIFY(!f.decode("PrintResult", "1"));
        QCOMPARE(f.RESULT, std::string("ok"));
    }
};

QTEST_GUILESS_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
