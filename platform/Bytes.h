#pragma once

#include <cstdint>
#include <vector>

// Frames, replies and buffers: zero-based arrays of unsigned bytes.
using ByteArray = std::vector<std::uint8_t>;
