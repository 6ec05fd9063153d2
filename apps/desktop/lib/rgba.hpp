/*
 * Holds a color as four 8-bit channels, opaque black by default, compared channel by channel.
 */
#pragma once

#include <cstdint>

namespace halvorsine::desktop {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace halvorsine::desktop
