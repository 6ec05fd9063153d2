/*
 * Checks how a room summary is put together with and without extras, and also covers the member
 * label and JSON pointer helpers. The summary tests start from one direct-chat fixture and change
 * just the fields under test, so the expected values trace back to it.
 */
#include "core/room_list/room_summary.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/room_list/member_label.hpp"

namespace halvorsine::room_list {
namespace {

using sdk::room_list::RoomListItem;

// The direct target is the second hero on purpose: code that simply took the first hero would
// return the wrong avatar. The unread values 5, 4 and 3 differ so that swapped counts show up.
RoomListItem direct_chat() {
  RoomListItem room;
  room.info.room_id = "!dm:hs";
  room.info.direct_targets = {"@b:hs"};
  room.info.heroes = {{"@c:hs", "C", "mxc://hs/c"}, {"@b:hs", "B", "mxc://hs/b"}};
  room.unread = {5, 4, 3, false};
  room.info.latest_event_ts = 77;
  return room;
}

TEST(RoomSummary, WithoutExtrasUsesTheRoomsOwnValues) {
  const auto summary = room_summary(direct_chat(), nullptr);
  EXPECT_EQ(summary.dm_user_id, "@b:hs");
  EXPECT_TRUE(summary.is_direct);
  EXPECT_EQ(summary.avatar_url, "mxc://hs/b") << "the hero who is the direct target";
  // The partner's name comes from extras alone, even though the matching hero has one.
  EXPECT_EQ(summary.dm_user_name, std::nullopt);
  EXPECT_EQ(summary.unread_messages, 5u);
  EXPECT_EQ(summary.unread_notifications, 4u);
  EXPECT_EQ(summary.unread_mentions, 3u);
  EXPECT_EQ(summary.last_activity, 77u);
  EXPECT_FALSE(summary.is_encrypted) << "an unknown encryption state";
}

TEST(RoomSummary, ExtrasReplaceBothCountsThePartnerAndTheActivity) {
  auto room = direct_chat();
  // With no targets in the room, the partner and the direct flag can come only from the extras.
  room.info.direct_targets = {};
  RoomListExtras extras;
  extras.counts_set = true;
  extras.notification_count = 1;
  // A zero against the room's own 3 shows that the flag, not a nonzero value, makes the extras
  // count.
  extras.mention_count = 0;
  extras.latest_activity = 99;
  extras.dm_user_id = "@z:hs";
  extras.dm_user_name = "Zed";
  const auto summary = room_summary(room, &extras);
  EXPECT_EQ(summary.dm_user_id, "@z:hs");
  EXPECT_TRUE(summary.is_direct);
  EXPECT_EQ(summary.dm_user_name, "Zed");
  EXPECT_EQ(summary.unread_notifications, 1u);
  EXPECT_EQ(summary.unread_mentions, 0u);
  EXPECT_EQ(summary.unread_messages, 5u) << "always the room's own count";
  EXPECT_EQ(summary.last_activity, 99u);
  EXPECT_EQ(summary.avatar_url, std::nullopt) << "no direct target of its own";
}

TEST(RoomSummary, ReadsTypeModeAndAvatarFallbacks) {
  auto room = direct_chat();
  // The target matches neither hero, which leads to the first hero; once the heroes are cleared
  // there is nothing to fall back on.
  room.info.direct_targets = {"@nobody:hs"};
  EXPECT_EQ(room_summary(room, nullptr).avatar_url, "mxc://hs/c") << "the first hero";
  room.info.heroes.clear();
  EXPECT_EQ(room_summary(room, nullptr).avatar_url, std::nullopt);
  room.info.room_type = "org.matrix.msc3417.call";
  EXPECT_TRUE(room_summary(room, nullptr).is_voice);
  // The added suffix guards against a prefix match on the room type.
  room.info.room_type = "org.matrix.msc3417.call.x";
  EXPECT_FALSE(room_summary(room, nullptr).is_voice);
  room.notification_mode = sdk::push::RoomNotificationMode::mute;
  EXPECT_EQ(room_summary(room, nullptr).notification_mode, records::NotificationMode::kMute);
  EXPECT_TRUE(room_is_muted(room));
}

TEST(MemberLabel, AddsTheUserIdOnlyWhenTheNameIsShared) {
  using sdk::rooms::Membership;
  const std::vector<sdk::rooms::RoomMember> members = {
      {"@anna:hs", Membership::join, "Anna", {}},
      {"@anna2:hs", Membership::join, "Anna", {}},
      {"@ben:hs", Membership::join, "Ben", {}},
      {"@old:hs", Membership::leave, "Ben", {}},
      {"@nameless:hs", Membership::join, std::nullopt, {}},
  };
  // The first two joined members share a name, so the label needs the user id. The third shares
  // its name only with someone who left.
  EXPECT_EQ(member_display_label(members[0], members), "Anna (@anna:hs)");
  EXPECT_EQ(member_display_label(members[2], members), "Ben") << "a left member shares nothing";
  // Without a display name the label is the user id's local part.
  EXPECT_EQ(member_display_label(members[4], members), "nameless");
}

TEST(JsonPointerStr, FindsOnlyStrings) {
  const auto event = nlohmann::json::parse(R"({"content": {"body": 5, "m.x": "y"}, "a": ["z"]})");
  // The value exists but is the number 5, and it is not converted to text.
  EXPECT_EQ(json_pointer_str(event, "/content/body"), std::nullopt);
  // A dot is an ordinary character in a JSON pointer; only the slash separates steps.
  EXPECT_EQ(json_pointer_str(event, "/content/m.x"), "y");
  EXPECT_EQ(json_pointer_str(event, "/a/0"), "z");
  // An array step must be an index, so x finds nothing; neither does the next pointer, which lacks
  // its leading slash. Both give no value instead of an exception.
  EXPECT_EQ(json_pointer_str(event, "/a/x"), std::nullopt);
  EXPECT_EQ(json_pointer_str(event, "content"), std::nullopt);
  EXPECT_EQ(json_pointer_str(nlohmann::json("whole"), ""), "whole");
}

}  // namespace
}  // namespace halvorsine::room_list
