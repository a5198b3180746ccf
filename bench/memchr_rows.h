#pragma once
// The floors' parse-and-insert loop: every "[k_v]" of a line taken as a token without any other test (the
// generated logs are well formed and name every field) and its value bound straight into the prepared
// statement, one step per line. column[k] is the statement parameter of key k ('0'-'9', 'A' as 10).
#include <sqlite3.h>

#include <cstring>

inline bool insertRowsWithMemchr(sqlite3_stmt *stmt, const int *column, const char *text, size_t size)
{
    bool ok = true;
    const char *p = text;
    const char *const end = text + size;
    while (ok && p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        for (const char *q = p; (q = static_cast<const char *>(std::memchr(q, '[', size_t(eol - q))));) {
            const char *value = q + 3;
            const char *close = static_cast<const char *>(std::memchr(value, ']', size_t(eol - value)));
            const int key = q[1] == 'A' ? 10 : q[1] - '0';
            sqlite3_bind_text(stmt, column[key], value, int(close - value), SQLITE_STATIC);
            q = close + 1;
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        p = eol + 1;
    }
    return ok;
}
