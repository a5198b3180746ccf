#pragma once

#include <QString>

// Process-wide diagnostic log, switched off at start. Once on, each entry is time-stamped and appended to
// tool/log_nettool_<time>_<n>.log under the install prefix; a file past 1 MiB moves on to the next number.
void SetLogEnable(bool enable);

// Appends one entry "[time] (file@line function) message\n"; the message is cut at 1023 bytes.
void WriteStringLog(const char *file, int line, const char *function, QString format, ...);

// The current log file (empty while logging is off).
QString CurrentLogFileName();

#define LOG_WRITE(...) WriteStringLog(__FILE__, __LINE__, __FUNCTION__, __VA_ARGS__)
