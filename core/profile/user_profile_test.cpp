/*
 * Checks how a status is read from JSON: the text's trimming and length limit, the inputs that
 * give no status, and the expiry. A fixed `kNow` stands in for the clock, so the expiry cases give
 * the same result on each run.
 */
#include "core/profile/user_profile.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvorsine::profile {
namespace {

using nlohmann::json;

constexpr std::uint64_t kNow = 1'700'000'000'000;

std::optional<records::CustomStatus> status_of(const json& value) {
  return custom_status_from_json(&value, kNow);
}

TEST(CustomStatus, TextIsTrimmedAndCutToCharactersNotBytes) {
  EXPECT_EQ(status_of({{"text", "  hello  "}})->text, "hello");
  EXPECT_EQ(status_of({{"text", std::string(200, 'a')}})->text, std::string(128, 'a'));
  std::string wide;
  for (int i = 0; i < 128; ++i)
    wide += "\xF0\x9F\x8C\x8A";  // a four-byte character
  // 128 characters take 512 bytes here and are kept whole; a limit in bytes would cut them to 32.
  EXPECT_EQ(status_of({{"text", wide}})->text, wide);
  // The 129th character is dropped with all four of its bytes.
  EXPECT_EQ(status_of({{"text", wide + "\xF0\x9F\x8C\x8A"}})->text, wide);
}

TEST(CustomStatus, NoStatusWithoutReadableText) {
  EXPECT_FALSE(custom_status_from_json(nullptr, kNow));
  for (const json& value : {json{{"text", " \t\u3000 "}}, json{{"text", 5}}, json::array(), json("hi")})
    EXPECT_FALSE(status_of(value)) << value;
}

TEST(CustomStatus, ExpiryIsKeptUntilReachedAndOddValuesMeanNone) {
  const auto future = status_of({{"text", "away"}, {"expires_at", kNow + 1}});
  ASSERT_TRUE(future);
  EXPECT_EQ(future->expires_at, kNow + 1);
  // An expiry equal to the current time already counts as reached.
  EXPECT_FALSE(status_of({{"text", "away"}, {"expires_at", kNow}}));
  // A negative, a fractional and a text expiry are ignored while the status itself stays.
  for (const json& odd : {json(-5), json(12.5), json("soon")}) {
    const auto kept = status_of({{"text", "away"}, {"expires_at", odd}});
    ASSERT_TRUE(kept) << odd;
    EXPECT_FALSE(kept->expires_at) << odd;
  }
}

}  // namespace
}  // namespace halvorsine::profile
