/*
 * Brings a captured picture to the size at which frames are sent and puts it into a slot.
 * store_captured_frame asks fit_size for the size, then either lets the slot copy straight from
 * the source rows or has downscale_frame fill the caller's scratch buffer first. The slot copies
 * the pixels in both cases, so scratch can be reused for the next picture.
 */
#include "apps/desktop/capture/frame_scaling.hpp"

#include "apps/desktop/capture/frame_slot.hpp"

namespace halvorsine::desktop {

namespace {

// The source index of the sample at `quarter` quarters into target cell `index`.
std::uint32_t sample(std::uint32_t index, std::uint32_t quarter, std::uint32_t source,
                     std::uint32_t target) {
  // Shrinking 3840 to 1920, cell 5 samples (20 + 1) * 3840 / 7680 = 10 and (20 + 3) * 3840 / 7680
  // = 11. The quarter stays below 4, so the result stays below source.
  return static_cast<std::uint32_t>((std::uint64_t{4} * index + quarter) * source /
                                    (std::uint64_t{4} * target));
}

}  // namespace

void downscale_frame(const BgraImage& source, FrameSize target, std::vector<std::uint8_t>& out) {
  out.clear();
  out.resize(std::size_t{target.width} * target.height * 4);
  // Byte offsets of the two sampled columns per target pixel, worked out once because they are the
  // same for every row.
  std::vector<std::uint32_t> columns(std::size_t{target.width} * 2);
  for (std::uint32_t x = 0; x < target.width; ++x) {
    columns[2 * x] = sample(x, 1, source.width, target.width) * 4;
    columns[2 * x + 1] = sample(x, 3, source.width, target.width) * 4;
  }
  std::uint8_t* to = out.data();
  for (std::uint32_t y = 0; y < target.height; ++y) {
    const std::uint8_t* row0 =
        source.pixels + std::size_t{sample(y, 1, source.height, target.height)} * source.stride;
    const std::uint8_t* row1 =
        source.pixels + std::size_t{sample(y, 3, source.height, target.height)} * source.stride;
    for (std::uint32_t x = 0; x < target.width; ++x) {
      const std::uint32_t c0 = columns[2 * x];
      const std::uint32_t c1 = columns[2 * x + 1];
      // Adding 2 before the shift rounds halves up: 0, 1, 0 and 1 give 4 >> 2 = 1.
      for (int k = 0; k < 4; ++k)
        *to++ = static_cast<std::uint8_t>(
            (row0[c0 + k] + row0[c1 + k] + row1[c0 + k] + row1[c1 + k] + 2) >> 2);
    }
  }
}

bool store_captured_frame(FrameSlot& slot, const BgraImage& image,
                          std::vector<std::uint8_t>& scratch) {
  if (image.width < 2 || image.height < 2)
    return false;
  const FrameSize size = fit_size({image.width, image.height}, kLargestFrame);
  // Equal to the source apart from an odd last column or row means that nothing was scaled.
  if (size.width == (image.width & ~1u) && size.height == (image.height & ~1u)) {
    // The last row is counted without its padding, which the source need not have.
    slot.store(image.pixels, size.width, size.height, image.stride,
               std::size_t{image.stride} * (image.height - 1) + std::size_t{image.width} * 4);
    return true;
  }
  downscale_frame(image, size, scratch);
  slot.store(scratch.data(), size.width, size.height, std::size_t{size.width} * 4, scratch.size());
  return true;
}

}  // namespace halvorsine::desktop
