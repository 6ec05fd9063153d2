/*
 * These tests build small lists of state events, derive the settings from them and compare the
 * written JSON. One covers an empty state, the other mixes valid, mistyped and wrongly keyed
 * events to show which of them count. The state key and the position in the list matter as much as
 * the content, so reordering the events can change the expected values.
 */
#include "core/timeline/room_settings_from_state.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/records/json_writer.hpp"

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

JsonValue written(const records::RoomSettings& settings) {
  std::string text;
  records::JsonWriter writer(text);
  write_json(writer, settings);
  return JsonValue::parse(text);
}

// The default key "" makes an event count as the room's state; a test passes another key to have
// its content ignored.
JsonValue state(const char* type, JsonValue content, const char* key = "",
                const char* sender = "@c:s") {
  return {{"type", type}, {"state_key", key}, {"sender", sender}, {"content", std::move(content)}};
}

TEST(RoomSettingsFromState, AnEmptyStateGivesTheDefaults) {
  // The whole document is compared, so a field added to the written record must be added here too.
  EXPECT_EQ(written(room_settings_from_state("!r:s", {}, false, {})),
            JsonValue::parse(R"({"roomId":"!r:s","name":null,"topic":null,"avatarUrl":null,)"
                             R"("isSpace":false,"roomVersion":"1","joinRule":"invite",)"
                             R"("joinAllowedSpaces":[],"historyVisibility":"shared",)"
                             R"("guestAccess":false,"encrypted":false,"published":false,)"
                             R"("canonicalAlias":null,"altAliases":[],"localAliases":[],)"
                             R"("creators":[],"federate":true,"powerLevels":{},"tombstone":null,)"
                             R"("predecessor":null})"));
}

TEST(RoomSettingsFromState, EachFieldFromItsState) {
  // The create event keyed "odd" stands before the one with the empty key on purpose: its content
  // must be passed over although it comes first.
  const std::vector<JsonValue> events = {
      state("m.room.name", {{"name", ""}}),
      state("m.room.avatar", {{"url", ""}}),
      state("m.room.topic", {{"topic", "ignored"}}, "not-empty"),
      state("m.room.guest_access", {{"guest_access", "forbidden"}}),
      state("m.room.create",
            {{"type", "m.space"},
             {"room_version", "11"},
             {"m.federate", "no"},
             {"additional_creators", {"@d:s", 3}},
             {"predecessor", {{"room_id", "!old:s"}}}},
            "odd", "@first:s"),
      state("m.room.create", {{"m.federate", false}, {"room_version", "10"}}),
      state("m.room.join_rules",
            {{"join_rule", "restricted"}, {"allow", {{{"room_id", "!sp:s"}}, {{"type", "x"}}}}}),
      state("m.room.tombstone", {{"replacement_room", "!new:s"}}),
      state("m.room.encryption", {{"algorithm", 1}}),
  };
  const auto settings = written(room_settings_from_state("!r:s", events, true, {"#a:s"}));
  // The empty name turns into null, but the empty avatar url below stays "".
  EXPECT_EQ(settings.at("name"), nullptr);
  EXPECT_EQ(settings.at("avatarUrl"), "");
  // The only topic event has a state key, so its text is not used.
  EXPECT_EQ(settings.at("topic"), nullptr);
  EXPECT_EQ(settings.at("guestAccess"), false);
  // The create event with a state key supplies the first creator, not the contents.
  EXPECT_EQ(settings.at("creators"), JsonValue::parse(R"(["@first:s"])"));
  // Version "10" and the federation flag come from the second create event, the one with the empty
  // key.
  EXPECT_EQ(settings.at("roomVersion"), "10");
  EXPECT_EQ(settings.at("federate"), false);
  EXPECT_EQ(settings.at("isSpace"), false);
  // The second "allow" entry has no room id and is skipped.
  EXPECT_EQ(settings.at("joinAllowedSpaces"), JsonValue::parse(R"(["!sp:s"])"));
  EXPECT_EQ(settings.at("tombstone"),
            JsonValue::parse(R"({"replacementRoom":"!new:s","body":""})"));
  // An algorithm of 1 is enough, because only the key is looked for.
  EXPECT_EQ(settings.at("encrypted"), true);
  EXPECT_EQ(settings.at("published"), true);
  EXPECT_EQ(settings.at("localAliases"), JsonValue::parse(R"(["#a:s"])"));

  // Nearly the same create content, now under the empty key, so this time its values are used.
  const auto space =
      written(room_settings_from_state("!r:s",
                                       {state("m.room.create",
                                              {{"type", "m.space"},
                                               {"m.federate", "no"},
                                               {"additional_creators", {"@d:s", 3}},
                                               {"predecessor", {{"room_id", "!old:s"}}}},
                                              "", "@first:s")},
                                       false, {}));
  EXPECT_EQ(space.at("isSpace"), true);
  // The text "no" is not a boolean, so federation stays on.
  EXPECT_EQ(space.at("federate"), true);
  // The sender comes first, then the additional creators without the number 3.
  EXPECT_EQ(space.at("creators"), JsonValue::parse(R"(["@first:s","@d:s"])"));
  EXPECT_EQ(space.at("predecessor"), "!old:s");
}

}  // namespace
}  // namespace halvorsine::timeline
