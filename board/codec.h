// gzip for what the board stores: demos are kept compressed, and read back with a size bound.
#pragma once

#include <optional>
#include <string>

namespace board {

// The bytes as a gzip stream (fast level: storing a run must stay cheap).
std::string gzip(const std::string& bytes);

// The bytes a gzip stream holds; none when damaged or larger than `limit` unpacked.
std::optional<std::string> gunzip(const std::string& packed, size_t limit);

}  // namespace board
