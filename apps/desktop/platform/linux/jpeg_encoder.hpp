#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "apps/desktop/capture/fit_size.hpp"

namespace halvorsine::desktop {

// Pixels as the X server hands them out: blue, green, red and one unused byte per pixel,
// rows `stride` bytes apart.
struct BgraImage {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

// The picture scaled to `size` and encoded as a baseline JPEG at `quality` (0-100), or the
// encoder's error text.
std::variant<std::vector<std::uint8_t>, std::string> encode_jpeg(const BgraImage& image,
                                                                 FrameSize size, int quality);

}  // namespace halvorsine::desktop
