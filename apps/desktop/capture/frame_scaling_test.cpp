/*
 * Checks id parsing, frame scaling and the slot that hands frames between threads. Picture
 * supplies images whose bytes reveal their position, so a wrong row, column or stride shows up as
 * a wrong value. The slot tests use both a single thread and a waiting second one.
 */
#include "apps/desktop/capture/frame_scaling.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include "apps/desktop/capture/capture_target.hpp"
#include "apps/desktop/capture/frame_slot.hpp"

namespace halvorsine::desktop {
namespace {

TEST(ParseCaptureId, ReadsScreenAndWindowHandlesAndRefusesEverythingElse) {
  using Kind = CaptureTarget::Kind;
  EXPECT_EQ(std::get<CaptureTarget>(parse_capture_id("screen:42")),
            (CaptureTarget{Kind::screen, 42}));
  EXPECT_EQ(std::get<CaptureTarget>(parse_capture_id("screen:+42")),
            (CaptureTarget{Kind::screen, 42}));
  // The largest 64-bit value still parses; the list below holds the number one above it.
  EXPECT_EQ(std::get<CaptureTarget>(parse_capture_id("window:18446744073709551615")),
            (CaptureTarget{Kind::window, 18446744073709551615u}));
  // Covers a missing colon, missing or malformed digits, a second sign, a space, overflow, and
  // kinds that are unknown, empty or in the wrong case.
  for (const char* id :
       {"screen42", "screen:", "screen:+", "screen:x1", "screen:1a", "screen:-1", "screen:++1",
        "screen: 1", "window:18446744073709551616", "monitor:1", "Screen:1", ":1", ""}) {
    const auto parsed = parse_capture_id(id);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << id;
    EXPECT_EQ(std::get<std::string>(parsed), "unknown source") << id;
  }
}

// A picture whose every pixel tells its position: blue = x, green = y, red = x + y.
struct Picture {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t stride;
  std::vector<std::uint8_t> bytes;
  // The size of bytes is computed from stride, so stride has to stay declared before bytes. The
  // 0xee filling remains only in the padding, where a copy that ignores the stride would pick it
  // up.
  Picture(std::uint32_t w, std::uint32_t h, std::uint32_t padding = 0)
      : width(w), height(h), stride(w * 4 + padding), bytes(std::size_t{stride} * h, 0xee) {
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        auto* pixel = &bytes[y * stride + x * 4];
        // Positions wrap at 256, so x = 300 is stored as 44.
        pixel[0] = static_cast<std::uint8_t>(x);
        pixel[1] = static_cast<std::uint8_t>(y);
        pixel[2] = static_cast<std::uint8_t>(x + y);
        pixel[3] = 255;
      }
    }
  }
  // The view borrows bytes, so the Picture must outlive it.
  BgraImage image() const { return {bytes.data(), width, height, stride}; }
};

TEST(StoreCapturedFrame, LimitsFramesTo1920x1080WithEvenSidesCopyingWhatFits) {
  struct Case {
    FrameSize source;
    std::optional<FrameSize> frame;
    bool copied;
  };
  // 2000x100 is scaled by 0.96 to 1920x96, while 1281x721 is small enough to be copied and only
  // loses its odd column and row.
  for (const auto& [source, frame, copied] : std::initializer_list<Case>{
           {{3840, 2160}, FrameSize{1920, 1080}, false},
           {{1280, 720}, FrameSize{1280, 720}, true},
           {{1281, 721}, FrameSize{1280, 720}, true},
           {{2000, 100}, FrameSize{1920, 96}, false},
           {{1, 600}, std::nullopt, false},
           {{600, 1}, std::nullopt, false},
       }) {
    // Eight bytes of padding make the source stride differ from the tightly packed rows in the
    // slot.
    const Picture picture(source.width, source.height, 8);
    FrameSlot slot;
    std::vector<std::uint8_t> scratch;
    const bool stored = store_captured_frame(slot, picture.image(), scratch);
    EXPECT_EQ(stored, frame.has_value()) << source.width << "x" << source.height;
    // Nothing was stored, so a take would wait forever on this slot.
    if (!stored)
      continue;
    const auto taken = slot.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ((FrameSize{taken->width, taken->height}), *frame);
    ASSERT_EQ(taken->pixels.size(), std::size_t{frame->width} * frame->height * 4);
    if (copied) {
      // Row by row from the padded source, without the odd last column.
      for (std::uint32_t y : {0u, frame->height - 1}) {
        EXPECT_TRUE(std::equal(taken->pixels.begin() + y * frame->width * 4,
                               taken->pixels.begin() + (y + 1) * frame->width * 4,
                               picture.bytes.begin() + y * picture.stride));
      }
    }
  }
}

TEST(DownscaleFrame, AveragesFourSamplesPerPixelRoundingHalfUp) {
  // 4 × 2 → 2 × 1: each target pixel is the 2 × 2 block beneath it.
  const std::vector<std::uint8_t> source = {
      0, 0, 0, 0, 1, 1, 1, 1, 10, 20, 30, 40, 11, 21, 31, 41,
      0, 0, 0, 0, 1, 2, 3, 4, 10, 20, 30, 40, 13, 23, 33, 255,
  };
  std::vector<std::uint8_t> out;
  downscale_frame({source.data(), 4, 2, 16}, {2, 1}, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 1, 1, 1, 11, 21, 31, 94}));

  // 3840 × 2160 → 1920 × 1080 samples the even and odd columns and rows of each block.
  const Picture big(3840, 2160);
  downscale_frame(big.image(), {1920, 1080}, out);
  ASSERT_EQ(out.size(), std::size_t{1920} * 1080 * 4);
  const std::size_t at = (std::size_t{7} * 1920 + 5) * 4;  // target (5, 7) ← x 10-11, y 14-15
  EXPECT_EQ(out[at], (10 + 11 + 10 + 11 + 2) / 4);
  EXPECT_EQ(out[at + 1], (14 + 14 + 15 + 15 + 2) / 4);
}

TEST(FrameSlot, KeepsOnlyTheNewestFrameAndEndsWaitsWhenStopped) {
  const Picture first(4, 2);
  Picture second(4, 2);
  // A different first byte tells the second frame from the first.
  second.bytes[0] = 99;
  FrameSlot slot;
  slot.store(first.bytes.data(), 4, 2, 16, first.bytes.size());
  slot.store(second.bytes.data(), 4, 2, 16, second.bytes.size());
  auto taken = slot.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->pixels[0], 99);

  // Frames whose bytes do not cover them are ignored.
  slot.store(first.bytes.data(), 4, 2, 15, first.bytes.size());
  slot.store(first.bytes.data(), 4, 2, 16, 16 + 15);
  slot.store(first.bytes.data(), 0, 2, 16, first.bytes.size());

  // Starts out holding a frame, so finding it empty shows that take really answered none.
  std::optional<CapturedFrame> after_stop = CapturedFrame{};
  // The thread may reach take before or after the stop; both orders must end with no frame.
  std::thread waiter([&] { after_stop = slot.take(); });
  slot.stop();
  waiter.join();
  EXPECT_FALSE(after_stop);

  // A frame that waits when the slot stops is never handed out.
  FrameSlot stopping;
  stopping.store(first.bytes.data(), 4, 2, 16, first.bytes.size());
  stopping.stop();
  EXPECT_FALSE(stopping.take());
}

}  // namespace
}  // namespace halvorsine::desktop
