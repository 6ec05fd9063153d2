/*
 * Feeds hand-made hierarchy entries to the link table and the record builder, with a small lookup
 * in place of the local store. One test sends the same two links in both orders to show that the
 * merged result does not depend on which comes first. The other mixes known, unknown, repeated and
 * malformed entries and compares the resulting children in order. The page loop and its requests
 * are not exercised here.
 */
#include "core/spaces/space_hierarchy.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::spaces {
namespace {

using nlohmann::json;

json child_event(const std::string& room_id, const json& content) {
  return {{"type", "m.space.child"}, {"state_key", room_id}, {"content", content}};
}

// The id and child events are written last, so they replace such keys in `fields`. A null
// `fields`, as `{}` gives, turns into an object on the first write.
json entry(const std::string& room_id, json fields = json::object(),
           json children = json::array()) {
  fields["room_id"] = room_id;
  fields["children_state"] = std::move(children);
  return fields;
}

// The lookup keeps its own copy of the list, because it is called after this function has
// returned.
LocalRooms local_rooms(std::vector<sdk::rooms::RoomInfo> infos) {
  return {[infos](const std::string& id) -> std::optional<sdk::rooms::RoomInfo> {
            for (const auto& info : infos)
              if (info.room_id == id)
                return info;
            return std::nullopt;
          },
          "@me:x"};
}

TEST(SpaceHierarchy, ChildLinksKeepTheLastNonEmptyViaAndAnySuggestion) {
  // With `empty_first`, the full via list must replace an empty one; without it, the empty list
  // arrives last and must not erase the full one. The suggestion comes from the empty link both
  // times and must survive.
  for (const bool empty_first : {true, false}) {
    const json empty = child_event("!c", {{"via", json::array()}, {"suggested", true}});
    const json full = child_event("!c", {{"via", {"a", 3, "b"}}});
    // The text "not json" must be skipped without stopping the loop, since "!d" comes after it.
    // The null content of "!d" still gives it a row, with default values.
    const std::vector<json> rooms = {
        entry("!p1", {}, {empty_first ? empty : full}),
        entry("!p2", {}, {empty_first ? full : empty, "not json", child_event("!d", {})})};
    const auto table = child_link_table(rooms);
    // The `at` calls below would throw on a missing row, so the test stops here instead.
    ASSERT_TRUE(table.contains("!c"));
    EXPECT_EQ(table.at("!c").via, (std::vector<std::string>{"a", "b"})) << empty_first;
    EXPECT_TRUE(table.at("!c").suggested) << empty_first;
    EXPECT_TRUE(table.at("!d").via.empty());
    EXPECT_FALSE(table.at("!d").suggested);
  }
}

TEST(SpaceHierarchy, EntriesBecomeOneRecordPerRoomWithWhatTheStoreKnows) {
  // The membership is left at its default, and the expected row for this room requires that
  // default to be join.
  sdk::rooms::RoomInfo joined;
  joined.room_id = "!joined";
  joined.name = "Local name";
  sdk::rooms::RoomInfo invited;
  invited.room_id = "!invited";
  invited.membership = sdk::rooms::Membership::invite;
  // Held by the store but left, this room must give the same flags as "!never", which the store
  // does not hold.
  sdk::rooms::RoomInfo left;
  left.room_id = "!left";
  left.membership = sdk::rooms::Membership::leave;

  const json space_children = {child_event("!joined", {{"via", {"x"}}, {"suggested", true}}),
                               child_event("!invited", {{"via", {"y"}}}), "unparsable"};
  // Seven entries yield the space and four children: the second "!joined" is a repeat, and the
  // last entry has no room id. The first "!joined" has an empty name, so the store's name must
  // appear, not "second arrival".
  const std::vector<json> rooms = {
      entry("!space", {{"name", "Space"}, {"room_type", "m.space"}, {"num_joined_members", 4}},
            space_children),
      entry("!joined", {{"name", ""}, {"join_rule", "knock_restricted"}, {"world_readable", true}}),
      entry("!invited", {{"join_rule", "org.example.custom"}, {"topic", "T"}}),
      entry("!left"),
      entry("!never"),
      entry("!joined", {{"name", "second arrival"}}),
      {{"name", "no room id"}},
  };
  const auto hierarchy =
      hierarchy_records("!space", rooms, local_rooms({joined, invited, left}), false);
  EXPECT_FALSE(hierarchy.complete);
  ASSERT_TRUE(hierarchy.space);
  EXPECT_EQ(hierarchy.space->name, "Space");
  EXPECT_TRUE(hierarchy.space->is_space);
  EXPECT_EQ(hierarchy.space->member_count, 4u);
  EXPECT_EQ(hierarchy.space->children_count, 3u);  // the unparsable event counts too

  struct Want {
    std::string id, name;
    bool joined, invited, suggested;
    std::vector<std::string> via;
    std::optional<std::string> join_rule;
  };
  const std::vector<Want> expected = {
      {"!joined", "Local name", true, false, true, {"x"}, "knock_restricted"},
      {"!invited", "", false, true, false, {"y"}, "org.example.custom"},
      {"!left", "", false, false, false, {}, std::nullopt},
      {"!never", "", false, false, false, {}, std::nullopt},
  };
  // Comparing by index needs equal lengths, so a wrong count ends the test before the loop.
  ASSERT_EQ(hierarchy.children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& got = hierarchy.children[i];
    const auto& want = expected[i];
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.name, want.name) << want.id;
    EXPECT_EQ(got.joined, want.joined) << want.id;
    EXPECT_EQ(got.invited, want.invited) << want.id;
    EXPECT_FALSE(got.knocked) << want.id;
    EXPECT_EQ(got.suggested, want.suggested) << want.id;
    EXPECT_EQ(got.via, want.via) << want.id;
    EXPECT_EQ(got.join_rule, want.join_rule) << want.id;
  }
  EXPECT_TRUE(hierarchy.children[0].world_readable);
  EXPECT_EQ(hierarchy.children[1].topic, "T");

  // The space's own entry must not also appear among the children.
  const auto alone = hierarchy_records("!space", {entry("!space")}, local_rooms({}), true);
  EXPECT_TRUE(alone.space);
  EXPECT_TRUE(alone.children.empty());
  // An entry with another id does not become the space merely by coming first.
  EXPECT_FALSE(hierarchy_records("!space", {entry("!other")}, local_rooms({}), true).space);
}

}  // namespace
}  // namespace halvorsine::spaces
