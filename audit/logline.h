#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Reading decompressed log files: records are lines of tokens "[" key "_" value "]".
namespace audit {

// Splits one record line (without its line feed) into tokens and stores each value in fields[index of its
// key], keys '0'-'9' then 'A' (index 10); a key at or beyond count, and a token of two bytes or fewer or without
// "_" after its key, is ignored, and a later token for a key replaces the earlier value. Text outside the
// brackets is ignored. When a "]" comes before the next "[", the token is all the text after that "[" (and the
// line continues after that "]"). The values are views into line; fields not named keep what they held.
// Returns the number of bytes the scans examined: never more than twice the line's length plus one per "[",
// whatever the line holds, so the cost of a line grows linearly with it.
size_t parseLogLine(std::string_view line, std::string_view *fields, int count);

// Reads a file line by line in large pieces. Each line is a view into the reader's buffer, valid until the next
// call; a line longer than the buffer makes it grow.
class LogLineReader
{
public:
    // fd stays open and owned by the caller.
    explicit LogLineReader(int fd);
    ~LogLineReader();
    LogLineReader(const LogLineReader &) = delete;
    LogLineReader &operator=(const LogLineReader &) = delete;

    // The next line without its line feed (the last line needs none); false at the end of the file or after a
    // read error.
    bool next(std::string_view &line);
    // A read failed (or the buffer could not grow): the lines given so far are all there was to read.
    bool failed() const { return m_bFailed; }

private:
    bool fill();

    int m_fd;
    char *m_pBuffer = nullptr;
    size_t m_nCapacity = 0;
    size_t m_nBegin = 0; // start of the next line
    size_t m_nScan = 0;  // bytes before this are known not to be line feeds (from m_nBegin on)
    size_t m_nEnd = 0;   // end of the bytes read
    bool m_bEof = false;
    bool m_bFailed = false;
};

// The lines of a text held in memory, with the reader's interface.
class LogTextLines
{
public:
    LogTextLines(const char *text, size_t size) : m_pNext(text), m_pEnd(text + size) {}

    bool next(std::string_view &line)
    {
        if (m_pNext >= m_pEnd)
            return false;
        const char *feed = static_cast<const char *>(std::memchr(m_pNext, '\n', size_t(m_pEnd - m_pNext)));
        const char *end = feed ? feed : m_pEnd;
        line = std::string_view(m_pNext, size_t(end - m_pNext));
        m_pNext = feed ? feed + 1 : m_pEnd;
        return true;
    }
    bool failed() const { return false; }

private:
    const char *m_pNext;
    const char *m_pEnd;
};

} // namespace audit
