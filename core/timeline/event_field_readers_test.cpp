/*
 * Checks the field readers with small events written as JSON text or built in code. Many of the
 * refused inputs differ from an accepted one in a single respect, so a failure points at the check
 * that changed.
 */
#include "core/timeline/event_field_readers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

TEST(EventFieldReaders, UserMessageEventIds) {
  // Builds the text of an event with a fixed id; for a redacted one, the nested assignment also
  // creates the unsigned object.
  const auto event = [](const char* type, const char* sender, bool redacted) {
    JsonValue e = {
        {"event_id", "$e"}, {"type", type}, {"sender", sender}, {"content", JsonValue::object()}};
    if (redacted)
      e["unsigned"]["redacted_because"] = JsonValue::object();
    return e.dump();
  };
  EXPECT_EQ(user_message_event_id(event("m.room.message", "@a:s", false), "@a:s"), "$e");
  EXPECT_EQ(user_message_event_id(event("m.sticker", "@a:s", false), "@a:s"), "$e");
  EXPECT_EQ(user_message_event_id(event("m.room.message", "@a:s", true), "@a:s"), std::nullopt);
  EXPECT_EQ(user_message_event_id(event("m.reaction", "@a:s", false), "@a:s"), std::nullopt);
  EXPECT_EQ(user_message_event_id(event("m.room.message", "@b:s", false), "@a:s"), std::nullopt);
  EXPECT_EQ(user_message_event_id("{", "@a:s"), std::nullopt);
}

TEST(EventFieldReaders, StateKeysAndContents) {
  const auto pair = state_key_and_content(JsonValue::parse(R"({"content":{"a":1}})"));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first, "");
  EXPECT_EQ(pair->second, JsonValue::parse(R"({"a":1})"));
  // This content is an object but empty, and the next one is non-empty but an array; having a
  // state key rescues neither.
  EXPECT_FALSE(state_key_and_content(JsonValue::parse(R"({"state_key":"k","content":{}})")));
  EXPECT_FALSE(state_key_and_content(JsonValue::parse(R"({"state_key":"k","content":[1]})")));
}

TEST(EventFieldReaders, ViaServersTypesAndListedEntries) {
  EXPECT_EQ(via_server_name("example.org:8448"), "example.org:8448");
  EXPECT_EQ(via_server_name("[::1]:8448"), "[::1]:8448");
  EXPECT_EQ(via_server_name(""), std::nullopt);
  // At 262 characters the text is one over the limit, so it is refused whatever the server name
  // parser would say.
  EXPECT_EQ(via_server_name(std::string(262, 'a')), std::nullopt);
  EXPECT_EQ(via_server_name("[::1"), std::nullopt);

  EXPECT_EQ(account_data_type_of(R"({"type":"m.direct"})"), "m.direct");
  EXPECT_EQ(account_data_type_of(R"({"type":5})"), std::nullopt);
  EXPECT_EQ(account_data_type_of("nope"), std::nullopt);

  const std::vector<ListedEntry> listed = {{"@a:s", "DEV", 1}};
  EXPECT_EQ(not_listed_entry({"@a:s", "DEV", 1}, listed), std::nullopt);
  // A different number alone makes the entry a new one.
  EXPECT_TRUE(not_listed_entry({"@a:s", "DEV", 2}, listed));
}

}  // namespace
}  // namespace halvorsine::timeline
