/*
 * Pins the helpers behind power levels and join rules on plain JSON, without a client or server.
 * Two ways of reading a number are contrasted: one from the page that lies outside the Matrix
 * integer range is refused, while one from a room's content is clamped into it. The remaining
 * cases change one user's level inside a content and build join-rules contents from a list of
 * spaces.
 */
#include "core/room_admin/power_levels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/room_admin/state_writer.hpp"

namespace halvorsine::room_admin {
namespace {

using nlohmann::json;

TEST(PowerLevels, LevelsFromThePageAreTruncatedAndKeptInTheMatrixRange) {
  // Both ends are tried at the last accepted and the first refused value: 9007199254740991 passes
  // and 9007199254740992 gives none, and a double holds both exactly. -0.5 becomes 0 because
  // truncation goes toward zero, where rounding down would give -1.
  const std::vector<std::pair<double, std::optional<std::int64_t>>> cases = {
      {50.9, 50},
      {-0.5, 0},
      {9007199254740991.0, kMaxMatrixInt},
      {-9007199254740991.0, -kMaxMatrixInt},
      {9007199254740992.0, std::nullopt},
      {-9007199254740992.0, std::nullopt},
      {1e300, std::nullopt},
      {-INFINITY, std::nullopt},
      {NAN, std::nullopt},
  };
  for (const auto& [number, level] : cases)
    EXPECT_EQ(level_from_number(number), level) << number;
}

TEST(PowerLevels, NumbersFromOutsideAreClampedNeverOverflowed) {
  // The largest unsigned 64-bit value: cast straight to a signed integer it would turn into -1, so
  // the clamp has to see it while it is still unsigned.
  EXPECT_EQ(clamped_level(json(18446744073709551615ull)), kMaxMatrixInt);
  EXPECT_EQ(clamped_level(json(-9223372036854775807ll)), -kMaxMatrixInt);
  EXPECT_EQ(clamped_level(json(1e308)), kMaxMatrixInt);
  EXPECT_EQ(clamped_level(json("99999999999999999999999")), kMaxMatrixInt);
  EXPECT_EQ(clamped_level(json("50")), 50);
  EXPECT_EQ(clamped_level(json("5x")), std::nullopt);
  EXPECT_EQ(clamped_level(json(true)), std::nullopt);
}

TEST(PowerLevels, OneUserChangesAndTheDefaultRemovesTheEntry) {
  const json current = {
      {"users", {{"@a:x", 100}, {"@b:x", 50}}}, {"users_default", 10}, {"ban", 50}};
  auto raised = with_user_level(current, "@c:x", 75);
  EXPECT_EQ(raised.at("users"), json({{"@a:x", 100}, {"@b:x", 50}, {"@c:x", 75}}));
  EXPECT_EQ(raised.at("ban"), 50);
  // 10 equals `users_default`, so @b:x loses the entry of 50 instead of getting one of 10.
  auto reset = with_user_level(current, "@b:x", 10);
  EXPECT_EQ(reset.at("users"), json({{"@a:x", 100}}));
  // Without `users_default` the default is 0; without `users` the map is made.
  EXPECT_EQ(with_user_level(json::object(), "@b:x", 0).at("users"), json::object());
}

TEST(JoinRules, RestrictedAndKnockRestrictedCarryTheSpacesOthersNone) {
  const json allow = {{{"type", "m.room_membership"}, {"room_id", "!s1:x"}},
                      {{"type", "m.room_membership"}, {"room_id", "!s2:x"}}};
  EXPECT_EQ(join_rules_content("restricted", {"!s1:x", "!s2:x"}),
            json({{"join_rule", "restricted"}, {"allow", allow}}));
  EXPECT_EQ(join_rules_content("knock_restricted", {"!s1:x", "!s2:x"}),
            json({{"join_rule", "knock_restricted"}, {"allow", allow}}));
  EXPECT_EQ(join_rules_content("restricted", {}),
            json({{"join_rule", "restricted"}, {"allow", json::array()}}));
  // Rule names match by exact case: "Restricted" passes through as written and its space is
  // dropped.
  EXPECT_EQ(join_rules_content("Restricted", {"!s1:x"}), json({{"join_rule", "Restricted"}}));
  EXPECT_EQ(join_rules_content("public", {"!s1:x"}), json({{"join_rule", "public"}}));
}

}  // namespace
}  // namespace halvorsine::room_admin
