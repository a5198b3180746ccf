#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// The bytes written in hexadecimal, e.g. "A5 00 07 50 E0"; characters other than hex digits are skipped.
std::vector<uint8_t> hexBytes(const char *hex);

} // namespace testsupport
