#pragma once

#include <QString>

// Decodes one LZ5 1.5 block (no header, size or checksum: the whole input is the block).
// source holds compressedSize bytes; dest has room for maxDecompressedSize bytes. Returns the number of bytes
// written (0 or more) for a well-formed block that fits, otherwise -1 - k, k being the input offset reached when
// the fault was found. Never reads outside the input nor writes outside the output bound.
int LZ5_decompress_safe(const char *source, char *dest, int compressedSize, int maxDecompressedSize);

namespace audit {

// Ratio between the output bound and the compressed size used for log files: a log that compresses better
// than this cannot be decoded.
constexpr int c_nLogRatioBound = 8;

// Decodes the block file lz5Path into outPath. When lz5Path opens, outPath is created (or truncated) whatever
// the decoder says, so a failed decode leaves an empty file. True when at least one byte was decoded and
// written.
bool decompressLogFile(const QString &lz5Path, const QString &outPath);

} // namespace audit
