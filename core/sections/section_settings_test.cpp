/*
 * Exercises the section settings end to end: reading section data, deriving the effective order,
 * reordering, writing back, and classifying tags. Settings are built as JSON literals from two
 * prefixed ids and the direct-messages id, then compared with whole expected lists or documents,
 * so an extra or misplaced element fails as well as a missing one. The list shown to the page and
 * the full order are asserted separately, because the list leaves out "chats" and the
 * direct-messages id.
 */
#include "core/sections/section_settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <tuple>

#include "core/sections/section_ids.hpp"

namespace halvorsine::sections {
namespace {

using nlohmann::json;

const std::string kA = std::string(kCustomSectionPrefix) + "a";
const std::string kB = std::string(kCustomSectionPrefix) + "b";
const std::string kDms(kDirectMessagesSectionId);

// The JSON library turns a braced list of two-element lists that start with a string into an
// object, so this gives an object with two members, not an array of pairs.
json entry(const std::string& tag, const std::string& name) {
  return {{"tag", tag}, {"name", name}};
}

// One line of the list the page sees: tag, name, space, above the rooms.
std::vector<std::tuple<std::string, std::string, std::string, bool>> shown(const json& content) {
  std::vector<std::tuple<std::string, std::string, std::string, bool>> lines;
  for (const auto& s : room_sections(content))
    lines.emplace_back(s.tag, s.name, s.space_id, s.above_rooms);
  return lines;
}

TEST(RoomSections, ListedFromTheSettingsInTheEffectiveOrder) {
  using Lines = std::vector<std::tuple<std::string, std::string, std::string, bool>>;
  struct Case {
    const char* what;
    json content;
    Lines expected;
    std::vector<std::string> order;
  };
  // A record without `spaceId` is expected as "home-space", whereas an empty `spaceId` stays
  // empty. In the case with kB missing, the stored order is direct messages, "chats", kA; kB goes
  // in before "chats", so kB is above the rooms and kA, still after "chats", is not. In the
  // invalid-entries case both records are rejected, which makes their ids in the order unknown
  // too, leaving "chats" with the direct-messages id put in front.
  const Case cases[] = {
      {"no settings at all", json(nullptr), {}, {kDms, "chats"}},
      {"settings that are not an object", json::array({1}), {}, {kDms, "chats"}},
      {"data without an order: above the appended chats",
       {{"RoomList.CustomSectionData", {{kA, entry(kA, "Work")}}}},
       {{kA, "Work", "home-space", true}},
       {kDms, kA, "chats"}},
      {"a section stored after chats",
       {{"RoomList.OrderedCustomSections", {"chats", kA}},
        {"RoomList.CustomSectionData", {{kA, entry(kA, "Work")}}}},
       {{kA, "Work", "home-space", false}},
       {kDms, "chats", kA}},
      {"a section missing from the order goes just above chats",
       {{"RoomList.OrderedCustomSections", {kDms, "chats", kA}},
        {"RoomList.CustomSectionData",
         {{kA, entry(kA, "A")}, {kB, {{"tag", kB}, {"name", "B"}, {"spaceId", "!s:x"}}}}}},
       {{kB, "B", "!s:x", true}, {kA, "A", "home-space", false}},
       {kDms, kB, "chats", kA}},
      {"invalid entries and order elements are dropped",
       {{"RoomList.OrderedCustomSections", {kA, 7, "unknown", kB, "chats"}},
        {"RoomList.CustomSectionData",
         {{kA, entry(kB, "tag differs from key")},
          {"no-prefix", entry("no-prefix", "N")},
          {kB, {{"tag", kB}, {"name", 5}}}}}},
       {},
       {kDms, "chats"}},
      {"an empty space id stays empty",
       {{"RoomList.CustomSectionData", {{kA, {{"tag", kA}, {"name", "A"}, {"spaceId", ""}}}}}},
       {{kA, "A", "", true}},
       {kDms, kA, "chats"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.content), c.expected) << c.what;
    // The order is computed from the records read out of the same content, since which ids count
    // as known depends on them.
    EXPECT_EQ(effective_section_order(c.content, read_custom_section_data(c.content)), c.order)
        << c.what;
  }
}

TEST(RoomSections, ReorderingMovesOnlyTheNamedIdsAndRefusesWhatItCannotPlace) {
  const std::vector<std::string> order = {kDms, kA, "chats", kB};
  struct Case {
    std::vector<std::string> wanted;
    std::vector<std::string> expected;
  };
  // The named ids swap among the places they already hold: kA and kB sit at positions 1 and 3, so
  // asking for kB, kA puts kB at 1 and kA at 3 while the others stay. A request that can't be
  // placed returns the order unchanged rather than partly moved.
  const Case cases[] = {
      {{kB, kA}, {kDms, kB, "chats", kA}},
      {{"chats", kA, kDms, kB}, {"chats", kA, kDms, kB}},
      {{kB, "unknown"}, order},  // an id the order lacks
      {{kA, kA}, order},         // named more often than held
      {{}, order},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reorder_sections(order, c.wanted), c.expected) << json(c.wanted);
}

TEST(RoomSections, WritingReplacesTheTwoKeysAndKeepsEveryOtherSetting) {
  // The old entry carries an extra member `x`, which must be gone afterwards: the section data is
  // replaced as a whole, not merged, while `theme` survives.
  json content = {{"theme", "dark"},
                  {"RoomList.CustomSectionData", {{kA, {{"tag", kA}, {"name", "A"}, {"x", 1}}}}}};
  write_sections(content, {{kA, "A", std::nullopt}, {kB, "B", "!s:x"}}, {kDms, kA, kB, "chats"});
  // kA has no space, so its entry must lack `spaceId` altogether instead of holding null. Object
  // members compare regardless of the order they are written in.
  EXPECT_EQ(content, json::parse(R"({
    "theme": "dark",
    "RoomList.OrderedCustomSections": [")" +
                                 kDms + R"(", ")" + kA + R"(", ")" + kB +
                                 R"(", "chats"],
    "RoomList.CustomSectionData": {
      ")" + kA + R"(": {"tag": ")" +
                                 kA + R"(", "name": "A"},
      ")" + kB + R"(": {"tag": ")" +
                                 kB + R"(", "name": "B", "spaceId": "!s:x"}}})"));

  // Content that is a string is discarded and becomes an object. With no records, the data key is
  // still written, as an empty object.
  json not_an_object = "text";
  write_sections(not_an_object, {}, {kDms, "chats"});
  EXPECT_EQ(not_an_object, json({{"RoomList.CustomSectionData", json::object()},
                                 {"RoomList.OrderedCustomSections", {kDms, "chats"}}}));
}

TEST(SectionTags, NewIdsAreThePrefixAndAVersionFourUuid) {
  // The fixed 4 is the version digit, and the [89ab] digit carries the variant bits of a random
  // UUID.
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const auto first = new_section_id();
  // This has to stop the test on failure, because `substr` below throws when the id is shorter
  // than the prefix.
  ASSERT_TRUE(first.starts_with(kCustomSectionPrefix)) << first;
  EXPECT_TRUE(std::regex_match(first.substr(kCustomSectionPrefix.size()), uuid4)) << first;
  EXPECT_NE(first, new_section_id());

  struct Case {
    std::string tag;
    bool custom;
    bool exclusive;
  };
  // The freshly generated id doubles as the custom sample. "m.server_notice" shows that an "m."
  // tag is not exclusive by that alone, and "custom_section" that a similar word is not the
  // prefix.
  const Case cases[] = {
      {first, true, true},      {"m.favourite", false, true},      {"m.lowpriority", false, true},
      {"u.work", false, false}, {"m.server_notice", false, false}, {"custom_section", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_custom_section_tag(c.tag), c.custom) << c.tag;
    EXPECT_EQ(is_exclusive_room_tag(c.tag), c.exclusive) << c.tag;
  }
}

}  // namespace
}  // namespace halvorsine::sections
