#include "apps/desktop/capture/screen_capture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

namespace halvorsine::desktop {
namespace {

using namespace std::chrono_literals;

// Binary messages as the page would receive them; refuses them once `gone` is set.
class RecordingChannel : public ShellChannel {
 public:
  bool send(std::string) override { return false; }
  bool send_binary(std::vector<std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    if (gone)
      return false;
    messages_.push_back(std::move(bytes));
    changed_.notify_all();
    return true;
  }
  // Waits (up to a generous limit) until at least `count` messages arrived.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return messages_.size() >= count; });
  }
  std::vector<std::vector<std::uint8_t>> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void set_gone() {
    std::lock_guard lock(mutex_);
    gone = true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::uint8_t>> messages_;
  bool gone = false;
};

// A platform whose frames are 2 × 2 pictures numbered by their first byte, stored whenever the
// previous one was taken, and whose "JPEG" is that number. It records which targets started
// and how many of its threads are still running.
struct FakePlatform {
  std::atomic<int> running{0};
  std::atomic<int> started{0};
  std::optional<std::string> start_error;

  CapturePlatform platform() {
    return {
        .supported = [] { return true; },
        .start_frames = [this](const CaptureTarget& target, std::shared_ptr<FrameSlot> slot,
                               CaptureStopFlag stop) -> std::variant<std::thread, std::string> {
          if (start_error)
            return *start_error;
          ++started;
          ++running;
          const auto number = static_cast<std::uint8_t>(target.handle);
          return std::thread([this, slot, stop, number] {
            std::uint8_t pixels[16] = {number};
            while (!stop->load()) {
              slot->store(pixels, 2, 2, 8, sizeof pixels);
              std::this_thread::sleep_for(1ms);
            }
            --running;
          });
        },
        .start_audio =
            [this](std::shared_ptr<ShellChannel> out, CaptureStopFlag stop) {
              ++running;
              return std::thread([this, out, stop] {
                while (!stop->load() && out->send_binary({0, 0, 0, 0, 0, 0, 0, 0}))
                  std::this_thread::sleep_for(1ms);
                --running;
              });
            },
        .encode_jpeg = [](const BgraImage& image, int quality) -> JpegBytes {
          EXPECT_EQ(quality, 80);
          return std::vector<std::uint8_t>{image.pixels[0]};
        },
    };
  }
};

class CaptureTest : public ::testing::Test {
 protected:
  std::optional<std::string> start(const std::string& id, bool audio,
                                   std::shared_ptr<RecordingChannel> frames) {
    return capture.start(id, audio, std::move(frames), sound, fake.platform());
  }

  FakePlatform fake;
  Capture capture;
  std::shared_ptr<RecordingChannel> sound = std::make_shared<RecordingChannel>();
};

TEST_F(CaptureTest, RefusesBadIdsAndFailedStartsLeavingNothingRunning) {
  auto frames = std::make_shared<RecordingChannel>();
  EXPECT_EQ(start("screen:x", false, frames), "unknown source");
  EXPECT_EQ(capture.start("screen:1", false, frames, frames, std::nullopt),
            "screen capture is not available on this system");
  fake.start_error = "window not found";
  EXPECT_EQ(start("window:9", true, frames), "window not found");
  EXPECT_EQ(fake.started, 0);
  EXPECT_EQ(fake.running, 0);
}

TEST_F(CaptureTest, SendsEncodedFramesAndANewStartStopsTheRunningCapture) {
  auto first = std::make_shared<RecordingChannel>();
  ASSERT_EQ(start("window:7", true, first), std::nullopt);
  ASSERT_TRUE(first->wait_for(3));
  ASSERT_TRUE(sound->wait_for(3));
  EXPECT_EQ(first->messages()[0], (std::vector<std::uint8_t>{7}));
  EXPECT_EQ(fake.running, 2);

  // The second start ends the first capture's threads before its own begin.
  auto second = std::make_shared<RecordingChannel>();
  ASSERT_EQ(start("screen:+8", false, second), std::nullopt);
  const auto sent_to_first = first->messages().size();
  ASSERT_TRUE(second->wait_for(3));
  EXPECT_EQ(second->messages()[0], (std::vector<std::uint8_t>{8}));
  EXPECT_EQ(first->messages().size(), sent_to_first);
  EXPECT_EQ(fake.running, 1);  // no sound asked for this time

  // A failed start after a running one leaves nothing running.
  EXPECT_EQ(start("monitor:1", false, second), "unknown source");
  EXPECT_EQ(fake.running, 0);
}

TEST_F(CaptureTest, EndsWithThePageThatNoLongerTakesFrames) {
  auto frames = std::make_shared<RecordingChannel>();
  ASSERT_EQ(start("window:3", true, frames), std::nullopt);
  ASSERT_TRUE(frames->wait_for(1));
  frames->set_gone();
  // Grabber and sound stop by themselves; nothing else has to call stop.
  for (int i = 0; i < 3000 && fake.running > 0; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(fake.running, 0);
  capture.stop();
  capture.stop();
}

}  // namespace
}  // namespace halvorsine::desktop
