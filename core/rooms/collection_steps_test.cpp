/*
 * Tests the list conversions on small inputs that mix fitting and unfitting elements. The tests
 * check both that the bad elements are skipped and that the good ones keep their order and values.
 */
#include "core/rooms/collection_steps.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/ids/room_id.hpp"

namespace halvorsine::rooms {
namespace {

using nlohmann::json;

// "!a:x" has the text "true" and "!b:x" has no canonical field, so neither counts. Both "!c:x" and
// "!d:x" do, and the earlier one must win.
TEST(CollectionSteps, OnlyTheJsonValueTrueMakesAParentCanonical) {
  const std::vector<json> events = {
      {{"state_key", "!a:x"}, {"content", {{"canonical", "true"}}}},
      {{"state_key", "!b:x"}, {"content", {{"via", {"x"}}}}},
      {{"state_key", "!c:x"}, {"content", {{"canonical", true}}}},
      {{"state_key", "!d:x"}, {"content", {{"canonical", true}}}},
  };
  const auto parent = first_canonical_parent(events);
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->at("state_key"), "!c:x");
  EXPECT_FALSE(first_canonical_parent({events[0], events[1]}));
}

// The middle event has no state key, so entries[1] comes from the third event. Its missing reason
// must be nullopt, not an empty text.
TEST(CollectionSteps, MemberEntriesCarryTheReasonOrNull) {
  const auto entries = member_entries({
      {{"state_key", "@a:x"}, {"content", {{"membership", "ban"}, {"reason", "spam"}}}},
      {{"content", {{"membership", "ban"}}}},  // no state key: skipped
      {{"state_key", "@b:x"}, {"content", {{"membership", "ban"}, {"displayname", "B"}}}},
  });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].user_id, "@a:x");
  EXPECT_EQ(entries[0].reason, "spam");
  EXPECT_EQ(entries[1].display_name, "B");
  EXPECT_EQ(entries[1].reason, std::nullopt);
}

// Of the five texts, the second has no body, the third is not JSON and the fourth has the
// timestamp -1. Only "one" and "three" remain, in that order.
TEST(CollectionSteps, ASearchHitNeedsEveryFieldAndTheOthersKeepTheirOrder) {
  // The event is dumped to text because search_hits parses it itself; on that parse the default
  // timestamp 5 becomes an unsigned number, as the check requires.
  const auto event = [](json content, json timestamp = 5) {
    return json{{"room_id", "!r:x"},
                {"event_id", "$e"},
                {"sender", "@s:x"},
                {"content", std::move(content)},
                {"origin_server_ts", std::move(timestamp)}}
        .dump();
  };
  const auto hits = search_hits({event({{"body", "one"}}), event(json::object()), "{not json",
                                 event({{"body", "two"}}, -1), event({{"body", "three"}})});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].body, "one");
  EXPECT_EQ(hits[0].timestamp, 5u);
  EXPECT_EQ(hits[1].body, "three");
}

// The second entry lacks validated_at, the fourth lacks the address and the fifth has a negative
// time, so the first and third remain. The "fax" entry shows that an unusual medium is accepted
// and that the blanks around an address are not trimmed.
TEST(CollectionSteps, ThirdPartyIdsKeepAnyMediumAndSkipIncompleteEntries) {
  const auto ids = third_party_ids(json::parse(R"([
    {"medium": "email", "address": "a@x.org", "validated_at": 1700000000000, "added_at": 1},
    {"medium": "msisdn", "address": "4915112345678"},
    {"medium": "fax", "address": " +49 30 1 ", "validated_at": 7},
    {"medium": "email", "validated_at": 3},
    {"medium": "email", "address": "b@x.org", "validated_at": -1}
  ])"));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0].medium, "email");
  EXPECT_EQ(ids[0].address, "a@x.org");
  EXPECT_EQ(ids[0].validated_at, 1700000000000u);
  EXPECT_EQ(ids[1].medium, "fax");
  EXPECT_EQ(ids[1].address, " +49 30 1 ");
  EXPECT_TRUE(third_party_ids(json::object()).empty());
}

// Position 9 is unknown, so "@b:x" is dropped and changes[1] belongs to "@c:x" with position 0.
TEST(CollectionSteps, IdentityStatesTweaksAndIdentifiers) {
  const auto changes = identity_changes({{"@a:x", 2}, {"@b:x", 9}, {"@c:x", 0}});
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].state, records::IdentityState::kPinViolation);
  EXPECT_EQ(changes[1].state, records::IdentityState::kVerified);

  const json actions = json::parse(
      R"(["notify", {"set_tweak": "sound", "value": "default"}, {"set_tweak": "highlight"}])");
  EXPECT_EQ(
      tweak_actions(actions),
      json::parse(R"([{"set_tweak": "sound", "value": "default"}, {"set_tweak": "highlight"}])"));
  // The argument is a JSON string rather than an array, which must give an empty array and not
  // null.
  EXPECT_EQ(tweak_actions("notify"), json::array());

  const std::vector<sdk::ids::RoomId> ids = {*sdk::ids::parse_room_id("!a:x")};
  EXPECT_EQ(ids_to_texts(ids), std::vector<std::string>{"!a:x"});
}

}  // namespace
}  // namespace halvorsine::rooms
