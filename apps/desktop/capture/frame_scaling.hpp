#pragma once

#include <cstdint>
#include <vector>

#include "apps/desktop/capture/bgra_image.hpp"
#include "apps/desktop/capture/fit_size.hpp"

namespace halvorsine::desktop {

class FrameSlot;

// The largest frame sent to the page.
inline constexpr FrameSize kLargestFrame{1920, 1080};

// `source` shrunk to `target` by averaging four source pixels per target pixel (all four
// bytes, alpha too), written tightly packed into `out`.
void downscale_frame(const BgraImage& source, FrameSize target, std::vector<std::uint8_t>& out);

// Hands one captured picture to the slot at the frame size: copied as it is when it fits
// (an odd last column or row dropped), else shrunk into `scratch` first. Pictures under
// 2 pixels on a side are dropped (false).
bool store_captured_frame(FrameSlot& slot, const BgraImage& image,
                          std::vector<std::uint8_t>& scratch);

}  // namespace halvorsine::desktop
