/*
 * Passes the newest frame from a storing thread to a taking one under a single mutex. Buffers
 * circulate: store fills one, take moves it out, and recycle returns it for a later store. Once
 * stopped, the slot stays stopped.
 */
#include "apps/desktop/capture/frame_slot.hpp"

#include <algorithm>

namespace halvorsine::desktop {

void FrameSlot::store(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      std::size_t stride, std::size_t byte_length) {
  const std::size_t row = std::size_t{width} * 4;
  // The last row needs no padding: 4x2 pixels at stride 16 need 16 + 16 = 32 bytes.
  if (width == 0 || height == 0 || stride < row || !pixels ||
      byte_length < row + stride * (height - 1))
    return;
  std::lock_guard lock(mutex_);
  if (stopped_)
    return;
  // An untaken frame gives up its storage to the new one; otherwise the recycled buffer is used.
  std::vector<std::uint8_t> buffer =
      latest_ ? std::move(latest_->pixels) : std::exchange(spare_, {});
  buffer.resize(row * height);
  for (std::uint32_t y = 0; y < height; ++y)
    std::copy_n(pixels + y * stride, row, buffer.data() + y * row);
  latest_ = CapturedFrame{std::move(buffer), width, height};
  frame_ready_.notify_one();
}

std::optional<CapturedFrame> FrameSlot::take() {
  std::unique_lock lock(mutex_);
  frame_ready_.wait(lock, [this] { return stopped_ || latest_.has_value(); });
  if (stopped_)
    return std::nullopt;
  return std::exchange(latest_, std::nullopt);
}

void FrameSlot::recycle(CapturedFrame frame) {
  std::lock_guard lock(mutex_);
  // Only the larger buffer is kept, the one less likely to need growing.
  if (frame.pixels.capacity() > spare_.capacity())
    spare_ = std::move(frame.pixels);
}

void FrameSlot::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so that a taker about to sleep cannot miss the wake-up.
    stopped_ = true;
    latest_.reset();
  }
  frame_ready_.notify_all();
}

bool FrameSlot::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

}  // namespace halvorsine::desktop
