#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "apps/desktop/capture/bgra_image.hpp"

namespace halvorsine::desktop {

// One captured picture: BGRA rows of width × 4 bytes, tightly packed.
struct CapturedFrame {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  BgraImage image() const { return {pixels.data(), width, height, width * 4}; }
};

// The newest captured frame, handed from the capture to the encoder. A frame the encoder has
// not taken yet is replaced by the next one, so a slow encoder drops frames instead of
// queueing them. Thread-safe.
class FrameSlot {
 public:
  // Copies `height` rows of width × 4 bytes, `stride` bytes apart, out of `pixels`
  // (`byte_length` bytes). A frame that does not fit its bytes, or an empty one, is ignored.
  void store(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
             std::size_t stride, std::size_t byte_length);

  // Waits for a frame and takes it; none once the slot is stopped, also with a frame waiting.
  std::optional<CapturedFrame> take();

  // Gives a taken frame's storage back, so the steady state allocates nothing per frame.
  void recycle(CapturedFrame frame);

  // Ends every wait; later frames are ignored.
  void stop();
  bool stopped() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable frame_ready_;
  std::optional<CapturedFrame> latest_;
  std::vector<std::uint8_t> spare_;
  bool stopped_ = false;
};

}  // namespace halvorsine::desktop
