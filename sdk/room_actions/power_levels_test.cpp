/*
 * Exercises how the level rules are read from a room's create and power-levels events and then
 * queried. Each test builds the events with the two helpers, parses them with
 * `power_levels_from_state`, and checks the result through the query functions or the parsed
 * fields. The cases differ mainly in room version and in whether a power-levels event exists.
 */
#include "sdk/room_actions/power_levels.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::room_actions {
namespace {

using nlohmann::json;

// Keys in `extra` are merged last, so they would replace a `room_version` of the same name.
json create_event(const std::string& version, json extra = json::object()) {
  json content = {{"room_version", version}};
  content.update(extra);
  return {{"type", "m.room.create"}, {"sender", "@creator:x"}, {"content", content}};
}

json power_levels_event(json content) {
  return {{"type", "m.room.power_levels"}, {"content", std::move(content)}};
}

TEST(PowerLevels, ARoomWithoutPowerLevelsGivesItsCreatorAHundredAndStateLevelZero) {
  const auto levels = power_levels_from_state(create_event("10"), std::nullopt);
  // An empty optional never equals a number, so this also checks that a version 10 creator is not
  // unlimited.
  EXPECT_EQ(user_level(levels, "@creator:x"), 100);
  EXPECT_EQ(user_level(levels, "@other:x"), 0);
  // The struct starts `state_default` at 50, so the parser has to lower it when the event is
  // missing; kick stays at 50.
  EXPECT_EQ(state_event_level(levels, "m.room.name"), 0);
  EXPECT_EQ(levels.kick, 50);
  EXPECT_EQ(levels.invite, 0);
}

TEST(PowerLevels, MissingKeysTakeTheDefaultsAndOldStringLevelsAreRead) {
  const auto levels = power_levels_from_state(
      create_event("5"), power_levels_event({{"users", {{"@mod:x", "50"}, {"@bad:x", "5x"}}},
                                             {"kick", "40"},
                                             {"events", {{"m.room.name", 30}}}}));
  EXPECT_EQ(user_level(levels, "@mod:x"), 50);
  EXPECT_EQ(user_level(levels, "@bad:x"), 0);  // not a level: users_default
  EXPECT_EQ(levels.kick, 40);
  EXPECT_EQ(levels.ban, 50);
  EXPECT_EQ(state_event_level(levels, "m.room.name"), 30);
  EXPECT_EQ(state_event_level(levels, "m.room.topic"), 50);
  EXPECT_EQ(message_event_level(levels, "m.room.message"), 0);
}

TEST(PowerLevels, CreatorsOfNewerRoomVersionsHoldUnlimitedPower) {
  const auto content = json{{"users", {{"@creator:x", 10}, {"@co:x", 0}, {"@user:x", 20}}}};
  const auto levels = power_levels_from_state(
      create_event("12", {{"additional_creators", {"@co:x", 7}}}), power_levels_event(content));
  // The listed 10 and 0 are ignored for creators, and the non-string 7 among the additional
  // creators does not spoil `@co:x`.
  EXPECT_EQ(user_level(levels, "@creator:x"), std::nullopt);
  EXPECT_EQ(user_level(levels, "@co:x"), std::nullopt);
  EXPECT_EQ(user_level(levels, "@user:x"), 20);
  EXPECT_TRUE(reaches(levels, "@co:x", 1000));
  EXPECT_FALSE(reaches(levels, "@user:x", 21));

  // The same users in an older room version are ordinary.
  const auto older = power_levels_from_state(create_event("11"), power_levels_event(content));
  // The listed 10 wins: level 100 is only for rooms without a power-levels event.
  EXPECT_EQ(user_level(older, "@creator:x"), 10);
}

TEST(PowerLevels, ReachingALevelNeedsEqualityOnly) {
  const auto levels =
      power_levels_from_state(create_event("10"), power_levels_event({{"users", {{"@a:x", 50}}}}));
  EXPECT_TRUE(reaches(levels, "@a:x", 50));
  EXPECT_FALSE(reaches(levels, "@a:x", 51));
}

}  // namespace
}  // namespace halvorsine::sdk::room_actions
