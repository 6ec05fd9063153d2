// Writer tests of room settings, room details and members.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "core/records/member.hpp"
#include "core/records/room_details.hpp"
#include "core/records/room_settings.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// Pins the exact text of the settings writer: twenty keys in a fixed order, whatever the record
// holds. The two cases are the extremes. With little set, an absent optional becomes null, an
// empty list becomes [] and an unset flag becomes false, so a consumer can count on finding each
// key.
TEST(RoomRecordsTest, RoomSettings) {
  // The source text puts "users" before "ban", but the expected output has "ban" first. The case
  // thus fixes that keys inside the power levels come out sorted by name and not in the order in
  // which they were parsed.
  const JsonValue power_levels = JsonValue::parse(R"({"users":{"@a:s":100},"ban":50})");
  // Each case holds a label, a record and the text expected for it. The second case moves every
  // field off its default, so a member that the writer drops shows up as a difference. Its local
  // aliases are deliberately unsorted: "#room:s" stays ahead of "#old:s", because lists keep their
  // own order, unlike object keys. An empty power-levels object is written as {}, and the
  // tombstone becomes a nested object.
  expect_golden({
      golden("room never replaced, without aliases",
             RoomSettings{.room_id = "!r:s",
                          .room_version = "10",
                          .join_rule = "invite",
                          .history_visibility = "shared",
                          .power_levels = power_levels},
             R"({"roomId":"!r:s","name":null,"topic":null,"avatarUrl":null,"isSpace":false,)"
             R"("roomVersion":"10","joinRule":"invite","joinAllowedSpaces":[],)"
             R"("historyVisibility":"shared","guestAccess":false,"encrypted":false,)"
             R"("published":false,"canonicalAlias":null,"altAliases":[],"localAliases":[],)"
             R"("creators":[],"federate":false,"powerLevels":{"ban":50,"users":{"@a:s":100}},)"
             R"("tombstone":null,"predecessor":null})"),
      golden("replaced room with all",
             RoomSettings{.room_id = "!r:s",
                          .name = "Room",
                          .topic = "Talk",
                          .avatar_url = "mxc://s/r",
                          .is_space = true,
                          .room_version = "11",
                          .join_rule = "restricted",
                          .join_allowed_spaces = {"!space:s"},
                          .history_visibility = "joined",
                          .guest_access = true,
                          .encrypted = true,
                          .published = true,
                          .canonical_alias = "#room:s",
                          .alt_aliases = {"#alt:s"},
                          .local_aliases = {"#room:s", "#old:s"},
                          .creators = {"@a:s"},
                          .federate = true,
                          .power_levels = JsonValue::object(),
                          .tombstone = Tombstone{.replacement_room = "!new:s", .body = "Moved"},
                          .predecessor = "!old:s"},
             R"({"roomId":"!r:s","name":"Room","topic":"Talk","avatarUrl":"mxc://s/r",)"
             R"("isSpace":true,"roomVersion":"11","joinRule":"restricted",)"
             R"("joinAllowedSpaces":["!space:s"],"historyVisibility":"joined",)"
             R"("guestAccess":true,"encrypted":true,"published":true,)"
             R"("canonicalAlias":"#room:s","altAliases":["#alt:s"],)"
             R"("localAliases":["#room:s","#old:s"],"creators":["@a:s"],"federate":true,)"
             R"("powerLevels":{},"tombstone":{"replacementRoom":"!new:s","body":"Moved"},)"
             R"("predecessor":"!old:s"})"),
  });
}

// A record with nothing but an id must still carry the nested permissions object with all ten
// flags, each false, so a consumer never has to tell a missing permission from a refused one. The
// own power level behaves differently: when unknown it is null, which stays distinct from a real
// level of 0.
TEST(RoomRecordsTest, RoomDetailsAlwaysWriteEveryPermission) {
  // The full case sets all flags to true, so one that falls back to its default is noticed. It
  // also checks that pinned events keep the order given, "$b" before "$a", and that a negative
  // level such as -10 keeps its sign.
  expect_golden({
      golden("details without optional values", RoomDetails{.id = "!r:s"},
             R"({"id":"!r:s","name":null,"topic":null,"avatarUrl":null,"canonicalAlias":null,)"
             R"("isEncrypted":false,"isPublic":false,"isDirect":false,"isSpace":false,)"
             R"("isFavourite":false,"memberCount":0,"pinnedEventIds":[],"ownPowerLevel":null,)"
             R"("permissions":{"invite":false,"kick":false,"ban":false,"redactOthers":false,)"
             R"("changeName":false,"changeTopic":false,"changeAvatar":false,)"
             R"("changePermissions":false,"pin":false,"manageWidgets":false}})"),
      golden("details with all",
             RoomDetails{.id = "!r:s",
                         .name = "Room",
                         .topic = "Talk",
                         .avatar_url = "mxc://s/r",
                         .canonical_alias = "#room:s",
                         .is_encrypted = true,
                         .is_public = true,
                         .is_direct = true,
                         .is_space = true,
                         .is_favourite = true,
                         .member_count = 42,
                         .pinned_event_ids = {"$b", "$a"},
                         .own_power_level = -10,
                         .permissions = {.invite = true,
                                         .kick = true,
                                         .ban = true,
                                         .redact_others = true,
                                         .change_name = true,
                                         .change_topic = true,
                                         .change_avatar = true,
                                         .change_permissions = true,
                                         .pin = true,
                                         .manage_widgets = true}},
             R"({"id":"!r:s","name":"Room","topic":"Talk","avatarUrl":"mxc://s/r",)"
             R"("canonicalAlias":"#room:s","isEncrypted":true,"isPublic":true,"isDirect":true,)"
             R"("isSpace":true,"isFavourite":true,"memberCount":42,"pinnedEventIds":["$b","$a"],)"
             R"("ownPowerLevel":-10,"permissions":{"invite":true,"kick":true,"ban":true,)"
             R"("redactOthers":true,"changeName":true,"changeTopic":true,"changeAvatar":true,)"
             R"("changePermissions":true,"pin":true,"manageWidgets":true}})"),
  });
}

// Covers two similar records side by side. Member carries a power level and an invite flag;
// MemberEntry has neither and carries a reason instead. For both, missing optional values are
// written as null.
TEST(RoomRecordsTest, MembersWriteSignedPowerLevels) {
  // The smallest 64-bit value is the hardest one to print: it has no positive counterpart, so code
  // that negates before writing digits would overflow. It is taken from numeric_limits because the
  // literal 9223372036854775808 does not fit the signed type before the minus sign is applied.
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  // The expected level is a plain integer with all nineteen digits, neither quoted nor in exponent
  // form.
  expect_golden({
      golden("member without optional values", Member{.user_id = "@a:s"},
             R"({"userId":"@a:s","displayName":null,"avatarUrl":null,"powerLevel":null,)"
             R"("isInvite":false})"),
      golden("invited member with the lowest level",
             Member{.user_id = "@a:s",
                    .display_name = "A",
                    .avatar_url = "mxc://s/a",
                    .power_level = kLowest,
                    .is_invite = true},
             R"({"userId":"@a:s","displayName":"A","avatarUrl":"mxc://s/a",)"
             R"("powerLevel":-9223372036854775808,"isInvite":true})"),
      golden("entry without optional values", MemberEntry{.user_id = "@a:s"},
             R"({"userId":"@a:s","displayName":null,"avatarUrl":null,"reason":null})"),
      golden(
          "banned entry with reason",
          MemberEntry{
              .user_id = "@a:s", .display_name = "A", .avatar_url = "mxc://s/a", .reason = "spam"},
          R"({"userId":"@a:s","displayName":"A","avatarUrl":"mxc://s/a","reason":"spam"})"),
  });
}

}  // namespace
}  // namespace halvorsine::records
