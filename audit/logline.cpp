#include "audit/logline.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

namespace audit {

namespace {

constexpr size_t c_nFirstBuffer = size_t(1) << 20; // the reader's buffer, doubled for a longer line
constexpr int c_nKeys = 11;                        // keys '0'-'9' and 'A'

// Field index of each byte as a key, or -1.
struct KeyTable
{
    signed char index[256];
};

constexpr KeyTable makeKeyTable()
{
    KeyTable table{};
    for (int c = 0; c < 256; ++c)
        table.index[c] = -1;
    for (int c = '0'; c <= '9'; ++c)
        table.index[c] = static_cast<signed char>(c - '0');
    table.index[static_cast<unsigned char>('A')] = 10;
    return table;
}

constexpr KeyTable c_keys = makeKeyTable();
static_assert(c_keys.index[static_cast<unsigned char>('A')] == c_nKeys - 1, "keys 0-9 then A");

inline void takeToken(std::string_view token, std::string_view *fields, int count)
{
    if (token.size() <= 2 || token[1] != '_')
        return;
    const int index = c_keys.index[static_cast<unsigned char>(token[0])];
    if (index >= 0 && index < count)
        fields[index] = token.substr(2);
}

} // namespace

size_t parseLogLine(std::string_view line, std::string_view *fields, int count)
{
    const char *const text = line.data();
    const size_t size = line.size();
    size_t examined = 0;
    size_t pos = 0;
    while (pos < size) {
        const char *open = static_cast<const char *>(std::memchr(text + pos, '[', size - pos));
        if (!open) {
            examined += size - pos;
            break;
        }
        const size_t openPos = size_t(open - text);
        examined += openPos - pos + 1;
        // A "]" before this "[": the token is the rest of the line. Every further "]" up to the "[" gives that
        // same token again, so it is taken once and the scan goes on from the "[".
        if (openPos > pos) {
            examined += openPos - pos;
            if (std::memchr(text + pos, ']', openPos - pos)) {
                takeToken(line.substr(openPos + 1), fields, count);
                pos = openPos;
                continue;
            }
        }
        const char *close = static_cast<const char *>(std::memchr(open + 1, ']', size - openPos - 1));
        if (!close) {
            examined += size - openPos - 1;
            break;
        }
        const size_t closePos = size_t(close - text);
        examined += closePos - openPos;
        takeToken(line.substr(openPos + 1, closePos - openPos - 1), fields, count);
        pos = closePos + 1;
    }
    return examined;
}

LogLineReader::LogLineReader(int fd) : m_fd(fd) {}

LogLineReader::~LogLineReader()
{
    delete[] m_pBuffer;
}

bool LogLineReader::next(std::string_view &line)
{
    for (;;) {
        if (m_nScan < m_nEnd) {
            const char *feed = static_cast<const char *>(std::memchr(m_pBuffer + m_nScan, '\n', m_nEnd - m_nScan));
            if (feed) {
                const size_t feedPos = size_t(feed - m_pBuffer);
                line = std::string_view(m_pBuffer + m_nBegin, feedPos - m_nBegin);
                m_nBegin = m_nScan = feedPos + 1;
                return true;
            }
            m_nScan = m_nEnd;
        }
        if (m_bEof) {
            if (m_nBegin == m_nEnd)
                return false;
            line = std::string_view(m_pBuffer + m_nBegin, m_nEnd - m_nBegin);
            m_nBegin = m_nScan = m_nEnd;
            return true;
        }
        if (!fill())
            m_bEof = true;
    }
}

// Reads the next piece behind the unfinished line, first moving that line to the buffer's start or, when it
// fills the buffer, doubling the buffer. False at the end of the file or on a failure.
bool LogLineReader::fill()
{
    if (m_nBegin > 0) {
        std::memmove(m_pBuffer, m_pBuffer + m_nBegin, m_nEnd - m_nBegin);
        m_nEnd -= m_nBegin;
        m_nScan -= m_nBegin;
        m_nBegin = 0;
    }
    if (m_nEnd == m_nCapacity) {
        const size_t capacity = m_nCapacity ? 2 * m_nCapacity : c_nFirstBuffer;
        char *grown = new (std::nothrow) char[capacity];
        if (!grown) {
            m_bFailed = true;
            return false;
        }
        if (m_nEnd)
            std::memcpy(grown, m_pBuffer, m_nEnd);
        delete[] m_pBuffer;
        m_pBuffer = grown;
        m_nCapacity = capacity;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, m_pBuffer + m_nEnd, m_nCapacity - m_nEnd);
        if (n > 0) {
            m_nEnd += size_t(n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_bFailed = true;
        return false;
    }
}

} // namespace audit
