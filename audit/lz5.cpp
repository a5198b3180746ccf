#include "audit/lz5.h"

#include "core/safefile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Block layout margins: every sequence but the last leaves at least c_nInputTail bytes after its literals and
// ends them at least c_nLiteralMargin bytes before the output bound; every match ends at least c_nLastLiterals
// bytes before the output bound (those bytes are left for the final literals).
constexpr ptrdiff_t c_nLiteralMargin = 8;
constexpr ptrdiff_t c_nInputTail = 6;
constexpr ptrdiff_t c_nLastLiterals = 5;
constexpr ptrdiff_t c_nMinMatch = 3;    // shortest match
constexpr unsigned c_nMatchMask = 0x07; // match-length field, token bits 2-0
constexpr unsigned c_nRunMask2 = 0x03;  // 2-bit literal-length field (tokens 0x40-0xFF), token bits 4-3
constexpr unsigned c_nRunMask3 = 0x07;  // 3-bit literal-length field (tokens 0x00-0x3F), token bits 5-3

// The fast path: a sequence whose token lies at least c_nFastInput + 1 bytes before the end of the input and
// whose output starts more than c_nFastOutput bytes before the output bound, with at most c_nFastCopy literals
// (read with at most one extension byte). For such a sequence every bound check of the careful path holds by
// these two distances alone: the literals are copied as c_nFastCopy bytes, a match of at most c_nFastCopy bytes
// likewise (one of a period below 16 as at most c_nFastCopy + 15), and the offset word and the first
// match-length extension byte are inside the input. From the position after the token:
//   input:  extension 1 + literals 32 + tail 6 = 39; extension 1 + literals 32 + offset word 4 = 37;
//           extension 1 + literals 32 + offset 3 + match extension 1 + 5 = 42 <= 48
//   output: literals 32 + margin 8 = 40; literals 32 + match 32 (copied as 32) + reserved tail 5 = 69 <= 80;
//           literals 32 + match of a short period (copied as up to 47) = 79 < 80
constexpr size_t c_nFastCopy = 32;
constexpr ptrdiff_t c_nFastInput = 48;
constexpr ptrdiff_t c_nFastOutput = 80;

// What a token says, looked up rather than worked out per sequence: the literal-length field and whether
// extension bytes follow it, the offset form, and the match-length field.
struct alignas(16) TokenInfo
{
    uint32_t offsetMask = 0; // mask of the little-endian word after the literals (0 for the repeat form)
    uint32_t repeatMask = 0; // all ones for the repeat form (the previous offset again), else 0
    uint16_t offsetHigh = 0; // offset bits 9-8 of the 10-bit form
    uint8_t literals = 0;    // literal-length field value
    uint8_t literalMore = 0; // 0xFF when the field holds its maximum (extension bytes follow), else 0
    uint8_t offsetBytes = 0; // offset bytes after the literals
    uint8_t match = 0;       // match-length field value
    uint8_t matchMore = 0;   // 0xFF when the match field is 7 (extension bytes follow), else 0
};

struct TokenTable
{
    TokenInfo token[256];
};

constexpr TokenTable makeTokenTable()
{
    TokenTable table;
    for (unsigned t = 0; t < 256; ++t) {
        TokenInfo &info = table.token[t];
        const unsigned runMask = t < 0x40 ? c_nRunMask3 : c_nRunMask2;
        info.literals = uint8_t((t >> 3) & runMask);
        info.literalMore = info.literals == runMask ? 0xFF : 0;
        if (t >= 0x80) { // 10 bits: token bits 6-5 then one byte
            info.offsetMask = 0xFF;
            info.offsetHigh = uint16_t(((t >> 5) & 0x03) << 8);
            info.offsetBytes = 1;
        } else if (t >= 0x60) { // the previous sequence's offset again
            info.repeatMask = 0xFFFFFFFF;
        } else if (t >= 0x40) { // 24 bits, low byte first
            info.offsetMask = 0xFFFFFF;
            info.offsetBytes = 3;
        } else { // 16 bits, low byte first
            info.offsetMask = 0xFFFF;
            info.offsetBytes = 2;
        }
        info.match = uint8_t(t & c_nMatchMask);
        info.matchMore = info.match == c_nMatchMask ? 0xFF : 0;
    }
    return table;
}

constexpr TokenTable c_tokens = makeTokenTable();

// Input bytes a sequence takes after its token when its literal length has no extension byte: the literals,
// the offset bytes and the first match-length extension byte (when the match field is 7).
struct AdvanceTable
{
    uint8_t bytes[256];
};

constexpr AdvanceTable makeAdvanceTable()
{
    AdvanceTable table{};
    for (unsigned t = 0; t < 256; ++t) {
        const TokenInfo &info = c_tokens.token[t];
        table.bytes[t] = uint8_t(info.literals + info.offsetBytes + (info.matchMore & 1));
    }
    return table;
}

constexpr AdvanceTable c_advance = makeAdvanceTable();

inline void copy8(unsigned char *dst, const unsigned char *src)
{
    std::memcpy(dst, src, 8);
}

inline void copy16(unsigned char *dst, const unsigned char *src)
{
    std::memcpy(dst, src, 16);
}

// Copies len bytes from src to dst in whole Step-byte pieces (8: words, 16: the wide copies), so up to Step - 1
// bytes past dst + len; the caller has room there. src and dst must be at least Step bytes apart. Step is a
// constant, so each piece is one fixed-size copy, as a hand-written loop per size would be.
template <ptrdiff_t Step> inline void copyPieces(unsigned char *dst, const unsigned char *src, ptrdiff_t len)
{
    unsigned char *const end = dst + len;
    do {
        std::memcpy(dst, src, Step);
        dst += Step;
        src += Step;
    } while (dst < end);
}

// Multipliers that repeat a pattern of 1 to 7 bytes, held in the low bytes of a word, over the whole word.
struct RepeatTable
{
    uint64_t factor[8];
};

constexpr RepeatTable makeRepeatTable()
{
    RepeatTable table{};
    for (unsigned period = 1; period < 8; ++period)
        for (unsigned at = 0; at < 8; at += period)
            table.factor[period] |= uint64_t(1) << (8 * at);
    return table;
}

constexpr RepeatTable c_repeat = makeRepeatTable();

// Copies a match of at most c_nFastCopy bytes whose offset is below 16, so that it repeats the offset bytes
// before dst; there is room for c_nFastCopy + 15 bytes from dst. The pattern is built in registers from those
// bytes and stored at multiples of its period: no load waits for a store of this match. Words are read and
// written little-endian, as the offsets are.
inline void copyShortPeriod(unsigned char *dst, size_t offset, ptrdiff_t len)
{
    const unsigned char *const src = dst - offset;
    unsigned char *const end = dst + len;
    uint64_t low;
    std::memcpy(&low, src, 8); // bytes from offset on are not the pattern's (they lie at dst and after)
    if (offset >= 8) {
        // Bytes 8-15 of the pattern: those of src up to the period, then its start again.
        uint64_t high;
        std::memcpy(&high, src + 8, 8);
        const unsigned shift = unsigned(offset - 8) * 8;
        high = (high & ((uint64_t(1) << shift) - 1)) | (low << shift);
        for (unsigned char *d = dst; d < end; d += offset) {
            std::memcpy(d, &low, 8);
            std::memcpy(d + 8, &high, 8);
        }
        return;
    }
    low = (low & ((uint64_t(1) << (8 * offset)) - 1)) * c_repeat.factor[offset];
    const size_t step = 8 - 8 % offset; // the largest multiple of the period in a word
    for (unsigned char *d = dst; d < end; d += step)
        std::memcpy(d, &low, 8);
}

// Copies a match of len bytes from offset bytes back, with all checks done: it ends at least c_nLastLiterals
// bytes before oend. It may overlap its own output (offset below its length) and then repeats a pattern.
inline void copyMatch(unsigned char *dst, size_t offset, ptrdiff_t len, unsigned char *oend)
{
    const unsigned char *src = dst - offset;
    const ptrdiff_t room = oend - dst;
    if (offset >= 16 && len + 16 <= room) {
        copyPieces<16>(dst, src, len);
        return;
    }
    if (offset >= 8) {
        if (len <= 16 && 16 <= room) {
            copy8(dst, src);
            copy8(dst + 8, src + 8);
        } else if (len + 8 <= room)
            copyPieces<8>(dst, src, len);
        else if (ptrdiff_t(offset) >= len)
            std::memcpy(dst, src, size_t(len));
        else
            for (ptrdiff_t i = 0; i < len; ++i)
                dst[i] = src[i];
        return;
    }
    // Short period: the first 16 bytes one at a time. They hold the pattern from its start, and so does every
    // place a multiple of the period further on: with room, they are stored again at such places (no load
    // waits for the store before it); near the bound, whole words are copied from a multiple of the period at
    // least 8 bytes back.
    const ptrdiff_t head = len < 16 ? len : 16;
    for (ptrdiff_t i = 0; i < head; ++i)
        dst[i] = src[i];
    if (len <= head)
        return;
    if (len + 16 <= room) {
        const ptrdiff_t step = ptrdiff_t(16 - 16 % offset);
        unsigned char pattern[16];
        std::memcpy(pattern, dst, 16);
        unsigned char *const end = dst + len;
        for (unsigned char *d = dst + step; d < end; d += step)
            std::memcpy(d, pattern, 16);
        return;
    }
    size_t period = offset;
    while (period < 8)
        period += offset;
    unsigned char *d = dst + head;
    const unsigned char *s = d - period;
    const ptrdiff_t rest = len - head;
    ptrdiff_t i = 0;
    for (; i + 8 <= rest; i += 8)
        copy8(d + i, s + i);
    for (; i < rest; ++i)
        d[i] = s[i];
}

} // namespace

int LZ5_decompress_safe(const char *source, char *dest, int compressedSize, int maxDecompressedSize)
{
    if (compressedSize < 0 || maxDecompressedSize < 0 || (compressedSize > 0 && !source) ||
        (maxDecompressedSize > 0 && !dest))
        return -1;
    const unsigned char *const in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *const out = reinterpret_cast<unsigned char *>(dest);

    // An empty output bound accepts only the empty block, the single byte 00.
    if (maxDecompressedSize == 0)
        return (compressedSize == 1 && in[0] == 0) ? 0 : -1;
    // No token to read. Every later sequence leaves input after it (its literals leave c_nInputTail bytes, of
    // which the offset and match length take at most c_nInputTail - 1), so this is the only place to test it.
    if (compressedSize == 0)
        return -1;

    const unsigned char *ip = in;
    const unsigned char *const iend = in + compressedSize;
    unsigned char *op = out;
    unsigned char *const oend = out + maxDecompressedSize;
    // The last positions (just after the token, and of the output) where the fast path applies; for buffers
    // too small for it, positions it never reaches.
    const unsigned char *const ipFast = compressedSize > c_nFastInput ? iend - c_nFastInput : in;
    unsigned char *const opFast = maxDecompressedSize > c_nFastOutput ? oend - c_nFastOutput : out;
    uint32_t lastOffset = 1; // offsets have at most 24 bits
    const TokenInfo *info;
    ptrdiff_t runMask;
    ptrdiff_t litLen;
    ptrdiff_t matchLen;
    uint32_t offset;
    uint32_t word;
    unsigned s;
    unsigned token;
    ptrdiff_t advance;

    for (;;) {
        token = *ip++;
        info = &c_tokens.token[token];
        litLen = info->literals;

        if (ip <= ipFast && op < opFast) {
            // The input taken by the sequence, from the byte after the token to the next token, comes from a
            // byte table indexed by the token itself: the next token's position waits for that one load only.
            advance = c_advance.bytes[token];
            const unsigned char *literal = ip;
            if (info->literalMore) {
                s = *ip;
                literal = ip + 1;
                litLen += s;
                ip += s + 1; // so that only the table's bytes are added once they are known
                if (s == 255) {
                    ip = literal;
                    runMask = info->literals;
                    goto literalExtension; // more extension bytes; ip is still far before the end
                }
                if (size_t(litLen) > c_nFastCopy) {
                    ip = literal;
                    goto literals;
                }
            }
            copy16(op, literal);
            if (litLen > 16)
                copy16(op + 16, literal + 16);
            op += litLen;
            const unsigned char *const literalEnd = literal + litLen;
            ip += advance;

            // The offset word and the first match-length extension byte are read whether the token has them or
            // not (they lie inside the input here), and the token's table entry masks them: a log's mix of token
            // forms makes branches on them hard to predict.
            std::memcpy(&word, literalEnd, sizeof word);
            offset = (word & info->offsetMask) | info->offsetHigh | (lastOffset & info->repeatMask);
            lastOffset = offset;
            if (size_t(offset) - 1 >= size_t(op - out)) { // offset 0, or a start before the output
                ip = literalEnd + info->offsetBytes;
                goto fault;
            }

            s = literalEnd[info->offsetBytes] & info->matchMore;
            matchLen = info->match + s;
            if (s == 255)
                goto matchExtension;
            matchLen += c_nMinMatch;
            if (size_t(matchLen) <= c_nFastCopy) {
                if (offset >= 16) {
                    const unsigned char *match = op - offset;
                    copy16(op, match);
                    if (matchLen > 16)
                        copy16(op + 16, match + 16);
                } else {
                    copyShortPeriod(op, offset, matchLen);
                }
                op += matchLen;
                continue;
            }
            goto matchChecked; // a long match
        }

        // Careful path, near an end of either buffer.
        if (info->literalMore) {
            if (ip >= iend)
                goto fault;
            // Continue while the byte read is 255 and the position is still before iend - runMask (so every
            // further byte is inside the input).
            runMask = info->literals;
            do {
                s = *ip++;
                litLen += s;
                if (s != 255)
                    break;
            literalExtension:;
            } while (iend - ip > runMask);
        }

    literals:
        // End test: a sequence too close to either end is the last one and must end the block exactly.
        if (litLen > (oend - op) - c_nLiteralMargin || litLen > (iend - ip) - c_nInputTail) {
            // After a match the last literals must be at least c_nLastLiterals long whatever the bound:
            // otherwise the same block would decode into a large buffer and fail in one of its exact size.
            if (litLen != iend - ip || litLen > oend - op || (op != out && litLen < c_nLastLiterals))
                goto fault;
            std::memcpy(op, ip, size_t(litLen));
            return int(op + litLen - out);
        }

        // Literals. Here op + litLen <= oend - 8, so whole words never cross the output bound; the input may end
        // within the last word, so that case is copied exactly.
        if (litLen <= 16 && iend - ip >= 16 && oend - op >= 16) {
            copy8(op, ip);
            if (litLen > 8)
                copy8(op + 8, ip + 8);
        } else if (litLen > 0) {
            if (litLen + 16 <= iend - ip && litLen + 16 <= oend - op)
                copyPieces<16>(op, ip, litLen);
            else
                std::memcpy(op, ip, size_t(litLen));
        }
        op += litLen;
        ip += litLen;

        // At least c_nInputTail input bytes remain, so the offset word is inside the input.
        std::memcpy(&word, ip, sizeof word);
        offset = (word & info->offsetMask) | info->offsetHigh | (lastOffset & info->repeatMask);
        ip += info->offsetBytes;
        lastOffset = offset;
        if (size_t(offset) - 1 >= size_t(op - out)) // offset 0, or a start before the output
            goto fault;

        matchLen = info->match;
        if (info->matchMore) {
            do {
            matchExtension:
                if (iend - ip < c_nLastLiterals)
                    goto fault;
                s = *ip++;
                matchLen += s;
            } while (s == 255);
        }
        matchLen += c_nMinMatch;
    matchChecked:
        if (matchLen > (oend - op) - c_nLastLiterals)
            goto fault;
        copyMatch(op, offset, matchLen, oend);
        op += matchLen;
    }

fault:
    return int(-1 - (ip - in));
}

namespace audit {

namespace {

constexpr size_t c_nWritePiece = size_t(1) << 20; // the decoded text goes to the file in pieces of this size

// Closes a descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now; false when the close reports an error (for a written file: data not stored).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// Reads exactly size bytes from fd into buffer; false on an error or an early end of file.
bool readExactly(int fd, char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Writes size bytes in pieces of at most c_nWritePiece, resuming after partial writes.
bool writeAll(int fd, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const size_t piece = size - done < c_nWritePiece ? size - done : c_nWritePiece;
        const ssize_t n = ::write(fd, data + done, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

namespace {

// Opens and decodes the block file lz5Path into log. False when it does not open (as a regular file); otherwise
// true, with decoded set to whether at least one byte was decoded.
bool decodeBlockFile(const QString &lz5Path, DecodedLog &log, bool &decoded, QString *reason, size_t maxDecodedSize)
{
    decoded = false;
    log = DecodedLog();
    const QByteArray inName = QFile::encodeName(lz5Path);

    // The block: a regular file, never reached through a link, and opened without waiting on a FIFO.
    const zorvex::NoFollowFd opened = zorvex::openNoFollowAt(AT_FDCWD, inName.constData(), O_RDONLY);
    FileDescriptor in(opened.fd);
    if (in.get() < 0) {
        setReason(reason, QStringLiteral("cannot open the compressed log: %1")
                              .arg(opened.opened ? QStringLiteral("not a regular file")
                                                 : QString::fromLocal8Bit(std::strerror(opened.error))));
        return false;
    }
    const struct stat &st = opened.st;

    // Neither buffer is filled before use: the block is read over its buffer, and the decoder writes only what
    // it decodes, so the output bound costs address space but no memory beyond the decoded bytes.
    const size_t size = size_t(st.st_size);
    int result = -1;
    std::unique_ptr<char[]> output;
    const size_t cap = std::min(maxDecodedSize, c_nMaxDecodedLogSize);
    if (size > cap) {
        setReason(reason, QStringLiteral("compressed log larger than %1 bytes").arg(cap));
    } else {
        const size_t bound = std::min(size * c_nLogRatioBound, cap);
        std::unique_ptr<char[]> block(new (std::nothrow) char[size ? size : 1]);
        output.reset(new (std::nothrow) char[bound ? bound : 1]);
        if (!block || !output)
            setReason(reason, QStringLiteral("out of memory for a log of %1 bytes").arg(size));
        else if (!readExactly(in.get(), block.get(), size))
            setReason(reason, QStringLiteral("cannot read the compressed log"));
        else {
            result = LZ5_decompress_safe(block.get(), output.get(), int(size), int(bound));
            if (result < 1)
                setReason(reason,
                          bound == cap
                              ? QStringLiteral("the log does not decode within %1 bytes (damaged, or larger)").arg(cap)
                              : QStringLiteral("the compressed log does not decode"));
        }
    }
    if (result >= 1) {
        decoded = true;
        log.data = std::move(output);
        log.size = size_t(result);
    }
    return true;
}

} // namespace

bool decompressLog(const QString &lz5Path, DecodedLog &log, QString *reason, size_t maxDecodedSize)
{
    bool decoded = false;
    return decodeBlockFile(lz5Path, log, decoded, reason, maxDecodedSize) && decoded;
}

bool decompressLogFile(const QString &lz5Path, const QString &outPath, QString *reason, size_t maxDecodedSize)
{
    DecodedLog log;
    bool decoded = false;
    if (!decodeBlockFile(lz5Path, log, decoded, reason, maxDecodedSize))
        return false;

    // A new file, never one already there nor a link, readable by the owner alone.
    const QByteArray outName = QFile::encodeName(outPath);
    const zorvex::NoFollowFd created =
        zorvex::openNoFollowAt(AT_FDCWD, outName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    FileDescriptor out(created.fd);
    if (out.get() < 0) {
        setReason(reason, QStringLiteral("cannot create the decoded log: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(created.error))));
        return false;
    }
    if (!decoded)
        return false;
    if (!writeAll(out.get(), log.data.get(), log.size) || !out.close()) {
        setReason(reason,
                  QStringLiteral("cannot write the decoded log: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

} // namespace audit
