/*
 * Fits a size into a limit with one scale for both sides, then truncates each side separately to
 * an even number, so proportions can shift slightly.
 */
#include "apps/desktop/capture/fit_size.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorsine::desktop {

namespace {

std::uint32_t scaled_side(std::uint32_t side, double scale) {
  const double value = std::trunc(static_cast<double>(side) * scale);
  std::uint32_t result = 0;
  // Converting a double beyond the 32-bit range is undefined, so it is clamped first.
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    result = std::numeric_limits<std::uint32_t>::max();
  } else if (value > 0) {
    result = static_cast<std::uint32_t>(value);
  }
  // Raising 0 and 1 to 2 keeps the mask below from producing 0; 5 becomes 4.
  if (result < 3)
    result = 2;
  return result & ~std::uint32_t{1};
}

}  // namespace

FrameSize fit_size(FrameSize source, FrameSize limit) {
  const double width_scale = static_cast<double>(limit.width) / source.width;
  const double height_scale = static_cast<double>(limit.height) / source.height;
  double scale = std::isnan(height_scale) ? width_scale : std::min(width_scale, height_scale);
  // A zero-sized source gives no usable quotient; such a picture is not enlarged either.
  if (std::isnan(scale))
    scale = 1;
  scale = std::min(scale, 1.0);
  return {scaled_side(source.width, scale), scaled_side(source.height, scale)};
}

}  // namespace halvorsine::desktop
