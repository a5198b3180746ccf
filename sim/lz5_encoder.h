#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Compresses data into one LZ5 1.5 block (no header: the block is the whole output), greedily: at each position
// the previous offset is tried first, then the last position with the same four bytes. The block decodes with
// any output bound of at least n bytes.
std::vector<uint8_t> lz5Compress(const uint8_t *data, size_t n);

} // namespace sim
