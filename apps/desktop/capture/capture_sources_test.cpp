/*
 * Checks size fitting, the window filter and the JSON writer on fixed inputs, with no real desktop
 * involved. Fitting and filtering run through tables of cases, and the text after each expectation
 * names the row that failed. The JSON test compares the complete text, so key order and spacing
 * count too.
 */
#include "apps/desktop/capture/capture_sources.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace halvorsine::desktop {
namespace {

TEST(FitSize, ScalesDownKeepingProportionsWithEvenSidesOfAtLeastTwo) {
  struct Case {
    FrameSize source;
    FrameSize expected;
  };
  const FrameSize limit{320, 180};
  // The tighter side sets the scale: 1000x3000 gives 0.32 and 0.06, so 0.06 yields 60x180. 7x5
  // keeps scale 1 and only loses its odd column and row. For 0x0 both quotients are infinite, the
  // cap makes them 1, and the minimum side gives 2x2.
  for (const auto& [source, expected] : std::initializer_list<Case>{
           {{2560, 1440}, {320, 180}},
           {{1000, 3000}, {60, 180}},
           {{100, 50}, {100, 50}},
           {{7, 5}, {6, 4}},
           {{1, 1}, {2, 2}},
           {{0, 0}, {2, 2}},
           {{640, 100}, {320, 50}},
       }) {
    EXPECT_EQ(fit_size(source, limit), expected) << source.width << "x" << source.height;
  }
  EXPECT_EQ(fit_size({3840, 2160}, {1920, 1080}), (FrameSize{1920, 1080}));
}

TEST(CapturableWindow, OffersOnlyVisibleForeignMainWindowsOfAtLeast64PixelsWithATitle) {
  // The accepted starting point for the rows below: 200 by 150 pixels, visible, with the other
  // flags at their false defaults.
  const WindowDescription plain{
      .handle = 7, .title = "  Editor  ", .frame = DesktopRect{10, 20, 210, 170}, .visible = true};
  const auto kept = capturable_window(plain);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->title, "  Editor  ");  // listed as the window has it
  EXPECT_EQ(kept->frame.width(), 200);

  struct Case {
    const char* what;
    void (*change)(WindowDescription&);
    bool kept;
  };
  for (const auto& row : std::initializer_list<Case>{
           {"hidden", [](WindowDescription& w) { w.visible = false; }, false},
           {"minimised", [](WindowDescription& w) { w.minimized = true; }, false},
           {"tool window", [](WindowDescription& w) { w.tool_window = true; }, false},
           {"owned dialog", [](WindowDescription& w) { w.owned = true; }, false},
           {"owned app window",
            [](WindowDescription& w) {
              w.owned = true;
              w.app_window = true;
            },
            true},
           {"own window", [](WindowDescription& w) { w.own_process = true; }, false},
           {"no position", [](WindowDescription& w) { w.frame.reset(); }, false},
           {"63 wide",
            [](WindowDescription& w) {
              // The right edge is exclusive, so 0 to 63 is 63 pixels wide, one short of the limit.
              w.frame = DesktopRect{0, 0, 63, 500};
            },
            false},
           {"63 high",
            [](WindowDescription& w) {
              w.frame = DesktopRect{0, 0, 500, 63};
            },
            false},
           {"64 x 64",
            [](WindowDescription& w) {
              // From -5 to 59 is exactly 64 pixels, which still passes; negative positions are no
              // reason for refusal.
              w.frame = DesktopRect{-5, -5, 59, 59};
            },
            true},
           {"no title", [](WindowDescription& w) { w.title.reset(); }, false},
           {"blank title", [](WindowDescription& w) { w.title = " \t "; }, false},
       }) {
    // Each row changes its own copy, so a refusal comes from that one change and not from an
    // earlier row.
    auto window = plain;
    row.change(window);
    EXPECT_EQ(capturable_window(window).has_value(), row.kept) << row.what;
  }
}

TEST(CaptureSourcesJson, WritesTheKeysInTheirOrderWithNullsForScreens) {
  // Three bytes fill exactly four base64 characters, so ff d8 ff becomes "/9j/" without padding.
  // The second source shows an escaped quote and a missing thumbnail, which is written as an empty
  // string rather than null.
  const std::vector<CaptureSource> sources = {
      {"screen:1", std::nullopt, jpeg_data_url({0xff, 0xd8, 0xff}), std::nullopt},
      {"window:42", "Notes \"draft\"", "", "Gedit"},
  };
  EXPECT_EQ(capture_sources_json(sources),
            R"([{"id":"screen:1","name":null,"thumbnail":"data:image/jpeg;base64,/9j/",)"
            R"("appName":null},{"id":"window:42","name":"Notes \"draft\"","thumbnail":"",)"
            R"("appName":"Gedit"}])");
  EXPECT_EQ(jpeg_data_url({}), "");
}

}  // namespace
}  // namespace halvorsine::desktop
