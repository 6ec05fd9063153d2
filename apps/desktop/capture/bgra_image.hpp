#pragma once

#include <cstdint>

namespace halvorsine::desktop {

// A picture in the system's native order: blue, green, red and one alpha or unused byte per
// pixel, rows `stride` bytes apart, top to bottom.
struct BgraImage {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

}  // namespace halvorsine::desktop
