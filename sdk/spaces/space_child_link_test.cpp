/*
 * Checks the ordering and the parsing of child links on small events built in memory. The ordering
 * test goes from texts to sorted links, and the parsing test calls space_child_link directly on
 * single events.
 */
#include "sdk/spaces/space_child_link.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::spaces {
namespace {

using nlohmann::json;

std::string child(const std::string& room_id, json content, std::uint64_t ts = 0) {
  return json{{"type", "m.space.child"},
              {"state_key", room_id},
              {"origin_server_ts", ts},
              {"content", std::move(content)}}
      .dump();
}

TEST(SpaceChildLinks, OrderByOrderTextThenTimestampThenRoomId) {
  const json via = {"hs"};
  // "!a3" and "!a5" share order "a", so timestamp 3 goes before 5; "!b" follows by its order text.
  // "!z" and "!a" have no order and share timestamp 1, so the room id decides.
  const auto links = ordered_child_links({
      child("!b", {{"via", via}, {"order", "b"}}, 9),
      child("!a5", {{"via", via}, {"order", "a"}}, 5),
      child("!a3", {{"via", via}, {"order", "a"}}, 3),
      child("!z", {{"via", via}}, 1),
      child("!a", {{"via", via}}, 1),
  });
  std::vector<std::string> ids;
  for (const auto& link : links)
    ids.push_back(link.room_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"!a3", "!a5", "!b", "!a", "!z"}));
}

TEST(SpaceChildLinks, NeedANonEmptyViaArrayAndAStringStateKey) {
  EXPECT_FALSE(space_child_link(json::parse(child("!x", {{"via", json::array()}}))));
  EXPECT_FALSE(space_child_link(json::parse(child("!x", {{"via", "hs"}}))));
  EXPECT_FALSE(space_child_link(json::parse(child("!x", json::object()))));
  // Built by hand, because child always writes the state key as a string.
  EXPECT_FALSE(space_child_link(json{{"state_key", 5}, {"content", {{"via", {"hs"}}}}}));
  // A via holding only numbers is not empty, so the link exists but names no server.
  const auto numbers = space_child_link(json::parse(child("!x", {{"via", {1, 2}}})));
  ASSERT_TRUE(numbers);
  EXPECT_TRUE(numbers->via.empty());
  const auto full = space_child_link(
      json::parse(child("!x", {{"via", {"a", 3, "b"}}, {"order", "q"}, {"suggested", true}}, 7)));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (SpaceChildLink{"!x", {"a", "b"}, "q", 7, true}));
  // A suggested that is not a boolean reads as false and does not cost the link.
  const auto not_bool =
      space_child_link(json::parse(child("!x", {{"via", {"a"}}, {"suggested", "yes"}})));
  ASSERT_TRUE(not_bool);
  EXPECT_FALSE(not_bool->suggested);
}

}  // namespace
}  // namespace halvorsine::sdk::spaces
