#pragma once

#include <cstdint>

namespace halvorsine::desktop {

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};

// The size a picture of `source` takes within `limit`: scaled down keeping its proportions,
// never enlarged, each side even and at least 2 (what JPEG and video encoders handle well).
FrameSize fit_size(FrameSize source, FrameSize limit);

}  // namespace halvorsine::desktop
