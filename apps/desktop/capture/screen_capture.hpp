#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "apps/desktop/capture/capture_target.hpp"
#include "apps/desktop/capture/frame_slot.hpp"
#include "apps/desktop/rpc/shell_channel.hpp"

namespace halvorsine::desktop {

using JpegBytes = std::variant<std::vector<std::uint8_t>, std::string>;
using CaptureStopFlag = std::shared_ptr<std::atomic<bool>>;

// The JPEG quality of the frames sent to the page.
inline constexpr int kFrameQuality = 80;

// What a capture needs of the system. Every part runs until the stop flag is set.
struct CapturePlatform {
  // Whether screens and windows can be captured at all (and with them the system's sound).
  std::function<bool()> supported;
  // Checks the target and starts a thread that puts its pictures into the slot, about 30 a
  // second; answers the thread, or "screen not found", "window not found" or the system's
  // error text.
  std::function<std::variant<std::thread, std::string>(const CaptureTarget&,
                                                       std::shared_ptr<FrameSlot>, CaptureStopFlag)>
      start_frames;
  // Starts a thread that sends the system's sound, without this program's own, as chunks to
  // the channel. It ends by itself when the sound cannot be read or the channel fails.
  std::function<std::thread(std::shared_ptr<ShellChannel>, CaptureStopFlag)> start_audio;
  // Encodes a frame as JPEG at the given quality, or answers the encoder's error text.
  std::function<JpegBytes(const BgraImage&, int quality)> encode_jpeg;
};

// Encodes the slot's newest frame and sends it to `frames`, one binary message per picture,
// until the slot stops. A picture that cannot be encoded is skipped. Answers false when it
// ended because the channel refused a picture (its page is gone).
bool run_frame_encoder(FrameSlot& slot, ShellChannel& frames,
                       const std::function<JpegBytes(const BgraImage&, int)>& encode);

// The running screen capture: at most one at a time.
class Capture {
 public:
  Capture() = default;
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Stops any running capture, then captures the source `id` into `frames` and, with `audio`,
  // the system's sound into `audio_out`. Answers the error text of a start that failed, which
  // leaves nothing running. The capture stops by itself once `frames` refuses a picture.
  std::optional<std::string> start(std::string_view id, bool audio,
                                   std::shared_ptr<ShellChannel> frames,
                                   std::shared_ptr<ShellChannel> audio_out,
                                   const std::optional<CapturePlatform>& platform);

  // Stops the running capture, if any, and waits for its threads.
  void stop();

 private:
  struct Running {
    std::shared_ptr<FrameSlot> slot;
    CaptureStopFlag stop;
    std::thread frames;
    std::thread encoder;
    std::thread audio;
  };

  std::mutex mutex_;
  std::optional<Running> running_;
};

}  // namespace halvorsine::desktop
