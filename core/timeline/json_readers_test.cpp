/*
 * Checks pointer lookups, unsigned conversion and flag reading on small documents, including wrong
 * types, a malformed pointer and a missing key.
 */
#include "core/timeline/json_readers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

TEST(JsonReaders, StringsAtPointersAndUnsignedNumbers) {
  const auto value = JsonValue::parse(R"({"a": {"b": 5, "c": "x"}, "room_id": "!r:s"})");
  EXPECT_EQ(json_string_at(value, "/a/b"), std::nullopt);
  EXPECT_EQ(json_string_at(value, "/a"), std::nullopt);
  EXPECT_EQ(json_string_at(value, "/a/c"), "x");
  // Building the path throws here, and the reader turns that into none.
  EXPECT_EQ(json_string_at(value, "no leading slash"), std::nullopt);
  EXPECT_EQ(raw_room_id_of(value), "!r:s");

  // 3.0 is stored as floating point and refused although its value is whole; 42 is stored as
  // signed and passes through the second number test.
  const std::vector<std::pair<JsonValue, std::optional<std::uint64_t>>> numbers = {
      {JsonValue(3.0), std::nullopt},
      {JsonValue(-1), std::nullopt},
      {JsonValue(42), 42},
      {JsonValue("7"), std::nullopt}};
  for (const auto& [number, expected] : numbers)
    EXPECT_EQ(json_value_as_u64(&number), expected) << number;
  EXPECT_EQ(json_value_as_u64(nullptr), std::nullopt);
}

TEST(JsonReaders, FlagsAreBoolsOrTheTextTrue) {
  const auto value =
      JsonValue::parse(R"({"t": true, "f": false, "s": "true", "n": "false", "x": 1})");
  EXPECT_EQ(json_flag_at(value, "/t"), true);
  EXPECT_EQ(json_flag_at(value, "/f"), false);
  EXPECT_EQ(json_flag_at(value, "/s"), true);
  // The text "false" is undecided, not false, unlike the text "true" above.
  EXPECT_EQ(json_flag_at(value, "/n"), std::nullopt);
  EXPECT_EQ(json_flag_at(value, "/x"), std::nullopt);
  EXPECT_EQ(json_flag_at(value, "/missing"), std::nullopt);
}

}  // namespace
}  // namespace halvorsine::timeline
