/*
 * Feeds hand-written JSON to the pack readers and checks what they keep, drop and put first, with
 * no client or homeserver behind them. Room packs are compared by id, which joins the room id and
 * the state key as in "!r:hs/a", so one list comparison checks both the choice of packs and their
 * order. The last test checks the canonical parent rule, which reads state events too.
 */
#include "core/emoji/emoji_packs.hpp"

#include <gtest/gtest.h>

#include "core/emoji/pack_collections.hpp"

namespace halvorsine::emoji {
namespace {

using records::JsonValue;

// The content holds nothing but images, so a pack read from it is named by its id. Without a state
// key the field is left out of the event, not set to null or to an empty string.
JsonValue pack_event(const char* type, std::optional<const char*> state_key, const char* images) {
  JsonValue event = {{"type", type}, {"content", {{"images", JsonValue::parse(images)}}}};
  if (state_key)
    event["state_key"] = *state_key;
  return event;
}

std::vector<std::string> ids_of(const std::vector<records::EmojiPack>& packs) {
  std::vector<std::string> ids;
  for (const auto& pack : packs)
    ids.push_back(pack.id);
  return ids;
}

TEST(EmojiPacks, RoomPacksOnePerStateKeyLegacyFirst) {
  // Key "a" has its standard event first and its legacy one second, so finding "old" below shows
  // that type order beats event order. The pack event without a state key counts as having the
  // empty one, hence the id "!r:hs/".
  const std::vector<JsonValue> events = {
      pack_event(kRoomImagePackType, "a", R"({"new": {"url": "mxc://hs/n"}})"),
      pack_event(kLegacyRoomEmotesType, "a", R"({"old": {"url": "mxc://hs/o"}})"),
      // No usable image in the legacy event: the standard one of the same key stands.
      pack_event(kLegacyRoomEmotesType, "b", R"({"web": {"url": "https://x.example/w.png"}})"),
      pack_event(kRoomImagePackType, "b",
                 R"({"zz": {"url": "mxc://hs/z"}, "aa": {"url": "mxc://hs/a"}})"),
      pack_event(kRoomImagePackType, std::nullopt, R"({"k": {"url": "mxc://hs/k"}})"),
      pack_event("m.room.topic", "", R"({"k": {"url": "mxc://hs/k"}})"),
  };
  const auto packs = room_emoji_packs("!r:hs", events, std::nullopt);
  ASSERT_EQ(ids_of(packs), (std::vector<std::string>{"!r:hs/a", "!r:hs/b", "!r:hs/"}));
  EXPECT_EQ(packs[0].images.at(0).shortcode, "old");
  EXPECT_EQ(packs[1].images.at(0).shortcode, "aa");  // ascending shortcodes
  EXPECT_EQ(packs[1].name, "!r:hs/b");               // no display name: named by its id
  EXPECT_EQ(packs[1].room_id, "!r:hs");

  EXPECT_EQ(ids_of(room_emoji_packs("!r:hs", events, std::set<std::string>{"b"})),
            std::vector<std::string>{"!r:hs/b"});
  // An empty filter lets no key through, unlike std::nullopt, which turns filtering off.
  EXPECT_TRUE(room_emoji_packs("!r:hs", events, std::set<std::string>{}).empty());
}

TEST(EmojiPacks, PackNameAvatarAndUsableImages) {
  // An empty display name is still a string, so it stands. Image "s" has no usage of its own and
  // takes the pack's, which makes it a sticker and not an emoticon.
  const auto pack = parse_emoji_pack("user", std::nullopt, JsonValue::parse(R"({
    "pack": {"display_name": "", "avatar_url": "https://x.example/a.png", "usage": ["sticker"]},
    "images": {"s": {"url": "mxc://hs/s", "body": ""}, "bad": {"body": "no url"}}})"));
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->name, "");
  EXPECT_EQ(pack->avatar_url, std::nullopt);
  ASSERT_EQ(pack->images.size(), 1u);
  EXPECT_EQ(pack->images[0].body, "");
  EXPECT_TRUE(pack->images[0].sticker);
  EXPECT_FALSE(pack->images[0].emoticon);

  // No images, an array in place of the object, and a url that is a number: each leaves nothing
  // usable, so there is no pack.
  for (const char* content : {R"({})", R"({"images": []})", R"({"images": {"x": {"url": 1}}})"})
    EXPECT_FALSE(parse_emoji_pack("user", std::nullopt, JsonValue::parse(content))) << content;
}

TEST(EmojiPacks, CanonicalParentsOnly) {
  // Three near misses are dropped: the string "true", a type with a trailing space, and an event
  // without a state key.
  const std::vector<JsonValue> events = {
      JsonValue::parse(
          R"({"type": "m.space.parent", "state_key": "!a:hs", "content": {"canonical": true}})"),
      JsonValue::parse(
          R"({"type": "m.space.parent", "state_key": "!s:hs", "content": {"canonical": "true"}})"),
      JsonValue::parse(
          R"({"type": "m.space.parent ", "state_key": "!t:hs", "content": {"canonical": true}})"),
      JsonValue::parse(R"({"type": "m.space.parent", "content": {"canonical": true}})"),
      JsonValue::parse(
          R"({"type": "m.space.parent", "state_key": "!b:hs", "content": {"canonical": true}})"),
  };
  EXPECT_EQ(collect_canonical_parents(events, "m.space.parent"),
            (std::vector<std::string>{"!a:hs", "!b:hs"}));
}

}  // namespace
}  // namespace halvorsine::emoji
