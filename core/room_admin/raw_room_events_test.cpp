/*
 * Checks the two pure JSON steps of raw room events without a client or server: picking the usable
 * state of one type out of a full state list, and stripping a content before it is forwarded.
 * Malformed input is mixed in with good input, since both steps have to tolerate it without
 * throwing.
 */
#include "core/room_admin/raw_room_events.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::room_admin {
namespace {

using nlohmann::json;

TEST(RawRoomEvents, PairsTheUsableStateOfOneTypeInTheServersOrder) {
  const json state = json::parse(R"([
    {"type": "m.room.member", "state_key": "@b:hs", "content": {"membership": "join"}},
    {"type": "m.room.name", "state_key": "", "content": {"name": "n"}},
    {"type": "m.room.member", "state_key": "@gone:hs", "content": {}},
    {"type": "m.room.member", "state_key": "@a:hs", "content": {"membership": "invite"}},
    {"type": "m.room.member", "content": {"membership": "join"}},
    {"type": "m.room.member", "state_key": "@x:hs", "content": "not an object"},
    "not an event"
  ])");
  // Seven entries go in and three come out: the other type, the emptied content, the text content
  // and the bare string are dropped.
  const auto pairs = state_pairs_of_type(state, "m.room.member");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, "@b:hs");
  EXPECT_EQ(pairs[1].first, "@a:hs");
  EXPECT_EQ(pairs[1].second, json({{"membership", "invite"}}));
  // The member event without a state key is kept, under the empty key.
  EXPECT_EQ(pairs[2].first, "");
  EXPECT_TRUE(state_pairs_of_type(state, "m.room.topic").empty());
}

TEST(RawRoomEvents, ForwardsContentWithoutRelationsReplacementOrMentions) {
  const json reply_edit = {{"type", "m.room.message"},
                           {"content",
                            {{"msgtype", "m.text"},
                             {"body", "* hi"},
                             {"m.new_content", {{"body", "hi"}}},
                             {"m.relates_to", {{"m.in_reply_to", {{"event_id", "$x"}}}}},
                             {"m.mentions", {{"user_ids", {"@b:hs"}}}}}}};
  // The body keeps its "* " edit prefix, since only the keys for relation, replacement and
  // mentions are touched.
  EXPECT_EQ(forwarded_content(reply_edit),
            json({{"msgtype", "m.text"}, {"body", "* hi"}, {"m.mentions", json::object()}}));
  EXPECT_EQ(forwarded_content({{"type", "x"}}), json::object());
  EXPECT_EQ(forwarded_content({{"type", "x"}, {"content", 5}}), json(5));
  // A mentions value that is not an object is left as it was.
  EXPECT_EQ(forwarded_content({{"content", {{"m.mentions", true}}}}), json({{"m.mentions", true}}));
}

}  // namespace
}  // namespace halvorsine::room_admin
