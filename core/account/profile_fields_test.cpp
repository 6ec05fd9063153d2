/*
 * Checks the capability judgement by a table of capability, field and expected answer, without a
 * client or a server.
 */
#include "core/account/profile_fields.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tuple>

namespace halvorsine::account {
namespace {

using nlohmann::json;

TEST(ProfileFieldsCapability, EnabledThenAllowedThenDisallowedDecide) {
  // Rows with two keys pin the precedence: "enabled" false beats an "allowed" list naming the
  // field, and "allowed" beats "disallowed". The 7 shows that a non-string element is skipped
  // without hiding its neighbours, and "Avatar_URL" that case matters.
  const std::vector<std::tuple<json, std::string, bool>> cases = {
      {json::object(), "m.tz", true},
      {{{"enabled", true}}, "m.tz", true},
      {{{"enabled", false}, {"allowed", {"m.tz"}}}, "m.tz", false},
      {{{"allowed", {"displayname"}}, {"disallowed", json::array()}}, "m.tz", false},
      {{{"allowed", {"displayname", 7}}}, "displayname", true},
      {{{"allowed", {"displayname"}}, {"disallowed", {"displayname"}}}, "displayname", true},
      {{{"disallowed", {"avatar_url"}}}, "avatar_url", false},
      {{{"disallowed", {"avatar_url"}}}, "m.tz", true},
      {{{"disallowed", {"Avatar_URL"}}}, "avatar_url", true},
  };
  for (const auto& [capability, field, allowed] : cases)
    EXPECT_EQ(capability_allows_field(capability, field), allowed) << capability << " " << field;
}

}  // namespace
}  // namespace halvorsine::account
