/*
 * Feeds read_color JSON values of each accepted form and of many refused ones, and looks only at
 * which alternative of the result comes back and what it holds. The wording of an error is
 * compared only for a wrong hex length.
 */
#include "apps/desktop/lib/background_color.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::desktop {
namespace {

using nlohmann::json;

TEST(ReadColor, AcceptsEveryForm) {
  // "0a1" has a different digit in each place, so swapped channels would show: 0, 10 * 17 = 170
  // and 1 * 17 = 17.
  const struct {
    json value;
    Rgba expected;
  } cases[] = {
      {"#fff", {255, 255, 255, 255}},
      {"0a1", {0, 170, 17, 255}},
      {"#1F2430", {0x1f, 0x24, 0x30, 255}},
      {"1f243080", {0x1f, 0x24, 0x30, 0x80}},
      {json::array({1, 2, 3}), {1, 2, 3, 255}},
      {json::array({1, 2, 3, 4}), {1, 2, 3, 4}},
      {json{{"red", 9}, {"green", 8}, {"blue", 7}, {"alpha", 6}}, {9, 8, 7, 6}},
  };
  for (const auto& [value, expected] : cases) {
    const auto color = read_color(value);
    ASSERT_TRUE(std::holds_alternative<Rgba>(color)) << value;
    EXPECT_EQ(std::get<Rgba>(color), expected) << value;
  }
}

TEST(ReadColor, AnyOtherHexLengthGetsTheLengthText) {
  for (const char* text : {"", "#", "#ff", "#ffff", "#fffff", "#fffffff", "#fffffffff"}) {
    const auto color = read_color(json(text));
    ASSERT_TRUE(std::holds_alternative<ColorError>(color)) << text;
    EXPECT_EQ(std::get<ColorError>(color).reason,
              "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, "
              "or #ffffffff")
        << text;
  }
}

// "#ggg" has a valid length and fails on its digits, while "##fff" loses one "#" and fails on the
// four characters left. The object lacks alpha, which has no default in that form.
TEST(ReadColor, RefusesBadDigitsComponentsAndTypes) {
  const json refused[] = {
      "#ggg",
      "##fff",
      json::array({1, 2}),
      json::array({1, 2, 3, 4, 5}),
      json::array({1, 2, 256}),
      json::array({1, 2, -1}),
      json::array({1, 2, 3.5}),
      json::array({1, 2, "3"}),
      json{{"red", 1}, {"green", 2}, {"blue", 3}},
      json(12),
      json(nullptr),
      json(true),
  };
  for (const auto& value : refused) {
    EXPECT_TRUE(std::holds_alternative<ColorError>(read_color(value))) << value;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
