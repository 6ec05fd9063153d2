/*
 * Checks how a room's parent and child events become a node, without a store. Small builders make
 * events in the form the function takes: parents as parsed JSON, children as JSON text. Two tables
 * of cases cover which parent counts as canonical and in what order children appear, and a last
 * single link checks the remaining fields.
 */
#include "core/spaces/space_graph.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::spaces {
namespace {

using nlohmann::json;

// A null argument leaves its field out, so a case can tell an absent field from a false one. Both
// arguments are JSON so that wrong types, such as the number 5 as a state key, can be passed.
json parent(const json& state_key, const json& canonical) {
  json event = {{"type", "m.space.parent"}, {"content", {{"via", {"x"}}}}};
  if (!state_key.is_null())
    event["state_key"] = state_key;
  if (!canonical.is_null())
    event["content"]["canonical"] = canonical;
  return event;
}

// The default null timestamp leaves `origin_server_ts` out, which the "!untimed" child needs.
std::string child(const std::string& room_id, const json& content, const json& ts = nullptr) {
  json event = {{"type", "m.space.child"}, {"state_key", room_id}, {"content", content}};
  if (!ts.is_null())
    event["origin_server_ts"] = ts;
  return event.dump();
}

// Keeps the node's order, so one comparison checks both which children are present and how they
// are sorted.
std::vector<std::string> child_ids(const records::SpaceNode& node) {
  std::vector<std::string> ids;
  for (const auto& link : node.children)
    ids.push_back(link.room_id);
  return ids;
}

TEST(SpaceGraph, TheCanonicalParentIsTheFirstEventThatSaysTrue) {
  struct Case {
    const char* what;
    std::vector<json> parents;
    std::optional<std::string> expected;
  };
  // The position in each list stands for the store's order. These events carry no time, so nothing
  // else could decide between two canonical ones.
  const Case cases[] = {
      {"no parent events", {}, std::nullopt},
      {"only the second is canonical", {parent("!p1", false), parent("!p2", true)}, "!p2"},
      {"both canonical: the first in store order",
       {parent("!p1", true), parent("!p2", true)},
       "!p1"},
      {"the text true and the number 1 do not count",
       {parent("!p1", "true"), parent("!p2", 1), parent("!p3", nullptr)},
       std::nullopt},
      {"a canonical event without a string state key names none, later ones are not tried",
       {parent(5, true), parent("!p2", true)},
       std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(space_node("!r", c.parents, {}).canonical_parent, c.expected) << c.what;
}

TEST(SpaceGraph, ChildrenComeInOrderWithoutRemovedLinks) {
  // A braced list with one string is a JSON array, so this is a usable via list, unlike the plain
  // text "x" that "!via-text" carries.
  const json via = {"x"};
  struct Case {
    const char* what;
    std::vector<std::string> events;
    std::vector<std::string> expected;
  };
  // Where sorting is tested, the input order differs from the expected one, so unsorted output
  // would fail. The tie case works the other way: "!second" comes in first and must stay there,
  // while a fallback to the room id would put "!first" ahead.
  const Case cases[] = {
      {"an ordinary room has no children", {}, {}},
      {"orders first, by text; an unordered child last whatever its time",
       {child("!none", {{"via", via}}, 1), child("!b", {{"via", via}, {"order", "b"}}, 9),
        child("!a", {{"via", via}, {"order", "a"}}, 9)},
       {"!a", "!b", "!none"}},
      {"a shorter prefix first, then the timestamp on equal texts",
       {child("!ab", {{"via", via}, {"order", "ab"}}, 1),
        child("!a-late", {{"via", via}, {"order", "a"}}, 5),
        child("!a-early", {{"via", via}, {"order", "a"}}, 2)},
       {"!a-early", "!a-late", "!ab"}},
      {"unordered children by timestamp, then room id; no timestamp counts as 0",
       {child("!z", {{"via", via}}, 3), child("!y", {{"via", via}}, 3),
        child("!late", {{"via", via}}, 7), child("!untimed", {{"via", via}})},
       {"!untimed", "!y", "!z", "!late"}},
      {"equal order and time keep the store's order",
       {child("!second", {{"via", via}, {"order", "m"}}, 4),
        child("!first", {{"via", via}, {"order", "m"}}, 4)},
       {"!second", "!first"}},
      {"removed or unusable links are left out",
       {child("!removed", json::object()), child("!empty-via", {{"via", json::array()}}),
        child("!via-text", {{"via", "x"}}), "not json", child("!kept", {{"via", via}})},
       {"!kept"}},
      {"an order outside the usual characters is compared as stored",
       {child("!tilde", {{"via", via}, {"order", "~~"}}),
        child("!tab", {{"via", via}, {"order", "\t"}})},
       {"!tab", "!tilde"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(child_ids(space_node("!space", {}, c.events)), c.expected) << c.what;

  const auto node =
      space_node("!space", {},
                 {child("!c", {{"via", {"a", 1, "b"}}, {"order", "q"}, {"suggested", true}}, 12)});
  // Stops the test here on a wrong count, since `front()` on an empty list is undefined.
  ASSERT_EQ(node.children.size(), 1u);
  const auto& link = node.children.front();
  // The number 1 between the two names is dropped without spoiling the rest of the list.
  EXPECT_EQ(link.via, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(link.order, "q");
  EXPECT_TRUE(link.suggested);
  EXPECT_EQ(link.timestamp, 12u);
}

}  // namespace
}  // namespace halvorsine::spaces
