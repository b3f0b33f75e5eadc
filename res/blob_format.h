// Layout of the packed resource blob, shared by the packer (tools/pack) and the reader.
// All numbers are 32-bit little-endian:
//   magic, count, then count entries {name offset, kind, data offset, data size},
//   then the NUL-terminated upper-case names, then the data, each item 4-byte aligned.
// Offsets count from the start of the blob; entries are sorted by name, then kind.
#pragma once

#include <cstdint>

namespace res {

inline constexpr uint32_t kBlobMagic = 0x52475343;  // "CSGR"
inline constexpr uint32_t kBlobHeaderSize = 8;
inline constexpr uint32_t kBlobEntrySize = 16;

}  // namespace res
