#pragma once

#include <QString>

#include <cstddef>
#include <memory>

// Decodes one LZ5 1.5 block (no header, size or checksum: the whole input is the block).
// source holds compressedSize bytes; dest has room for maxDecompressedSize bytes. Returns the number of bytes
// written (0 or more) for a well-formed block that fits, otherwise -1 - k, k being the input offset reached when
// the fault was found. Never reads outside the input nor writes outside the output bound.
int LZ5_decompress_safe(const char *source, char *dest, int compressedSize, int maxDecompressedSize);

namespace audit {

// Ratio between the output bound and the compressed size used for log files: a log that compresses better
// than this cannot be decoded.
constexpr size_t c_nLogRatioBound = 8;

// The largest decoded log (and compressed file) accepted: the output bound never exceeds it, so a log that
// decodes to more fails instead of taking the memory.
constexpr size_t c_nMaxDecodedLogSize = size_t(512) << 20;

// A decoded log in memory: size bytes at data.
struct DecodedLog
{
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

// Decodes the block file lz5Path (a regular file, never read through a link) into memory. True when at least
// one byte was decoded; the memory taken is the compressed file while it decodes plus the decoded text (the
// output bound beyond the decoded bytes is never touched). On failure, reason (when given) says why.
bool decompressLog(const QString &lz5Path, DecodedLog &log, QString *reason = nullptr,
                   size_t maxDecodedSize = c_nMaxDecodedLogSize);

// Decodes the block file lz5Path into the new file outPath. lz5Path must be a regular file (it is never read
// through a link); outPath is created with mode 0600 and must not exist yet (nor be a link). When lz5Path opens,
// outPath is created whatever the decoder says, so a failed decode leaves an empty file. True when at least one
// byte was decoded and written. The memory taken is the compressed file plus the decoded text; the decoded
// text goes to the file in pieces. On failure, reason (when given) says why, for the diagnostic log.
// maxDecodedSize lowers the cap (tests).
bool decompressLogFile(const QString &lz5Path, const QString &outPath, QString *reason = nullptr,
                       size_t maxDecodedSize = c_nMaxDecodedLogSize);

} // namespace audit
