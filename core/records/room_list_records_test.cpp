// Writer tests of room-list, space and directory records.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/records/invite_info.hpp"
#include "core/records/public_rooms.hpp"
#include "core/records/resolved_alias.hpp"
#include "core/records/room_section.hpp"
#include "core/records/room_summary.hpp"
#include "core/records/room_tag.hpp"
#include "core/records/space_graph.hpp"
#include "core/records/space_hierarchy.hpp"
#include "core/records/space_summary.hpp"
#include "core/records/unread_mention.hpp"
#include "core/records/user_result.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// JSON has no literal for NaN or the infinities, so they are written as null, just like a missing
// order; someone reading the output cannot tell these cases apart. Zero is a real order and stays
// 0.0. Whole numbers keep their ".0", which marks them as floats. Other values use the fewest
// digits that read back as the same double, so 0.1 + 0.2 gives 0.30000000000000004 rather than
// 0.3.
TEST(RoomListRecordsTest, RoomTagOrderIsAFloatOrNull) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Taking an optional lets the cases pass either a plain double or std::nullopt. The name is the
  // same throughout, so the cases differ only in the order.
  const auto tag = [](std::optional<double> order) {
    return RoomTag{.name = "m.favourite", .order = order};
  };
  // Each case gives a label, a value and the JSON text expected for it.
  expect_golden({
      golden("no order", tag(std::nullopt), R"({"name":"m.favourite","order":null})"),
      golden("fraction", tag(0.25), R"({"name":"m.favourite","order":0.25})"),
      golden("whole number keeps a fraction", tag(1.0), R"({"name":"m.favourite","order":1.0})"),
      golden("zero is not null", tag(0.0), R"({"name":"m.favourite","order":0.0})"),
      golden("shortest round trip", tag(0.1 + 0.2),
             R"({"name":"m.favourite","order":0.30000000000000004})"),
      golden("huge", tag(1e300), R"({"name":"m.favourite","order":1e+300})"),
      golden("NaN", tag(std::numeric_limits<double>::quiet_NaN()),
             R"({"name":"m.favourite","order":null})"),
      golden("infinity", tag(kInfinity), R"({"name":"m.favourite","order":null})"),
      golden("minus infinity", tag(-kInfinity), R"({"name":"m.favourite","order":null})"),
  });
}

// Every key is written whatever the room holds: an unset optional becomes null, an empty list [],
// a count 0 and a flag false. The number in the test name has to follow when a key is added or
// removed.
TEST(RoomListRecordsTest, RoomSummaryWritesAll25Keys) {
  // The first case sets only the id, so it pins the default of each other field. The second moves
  // every field away from its default, so a key that ignored its field would show. The three
  // unread counts are 3, 1 and 2, so swapping any two of them would show as well. Adjacent raw
  // strings join into one text with nothing between them, so each piece has to carry its own
  // commas. The designated initialisers must follow the declaration order of the struct, or the
  // test does not compile.
  expect_golden({
      golden("room without name, avatar, topic, alias or mode", RoomSummary{.id = "!r:s"},
             R"({"id":"!r:s","name":null,"avatarUrl":null,"isDirect":false,"isInvite":false,)"
             R"("isFavourite":false,"unreadMessages":0,"unreadMentions":0,)"
             R"("unreadNotifications":0,"markedUnread":false,"isVoice":false,)"
             R"("isLowPriority":false,"isTombstoned":false,"isEncrypted":false,"dmUserId":null,)"
             R"("topic":null,"canonicalAlias":null,"memberCount":0,"notificationMode":null,)"
             R"("callParticipants":[],"lastActivity":null,"isSpace":false,"isKnocked":false,)"
             R"("dmUserName":null,"dmUserAvatar":null})"),
      golden("room with all",
             RoomSummary{.id = "!r:s",
                         .name = "Bob",
                         .avatar_url = "mxc://s/r",
                         .is_direct = true,
                         .is_invite = true,
                         .is_favourite = true,
                         .unread_messages = 3,
                         .unread_mentions = 1,
                         .unread_notifications = 2,
                         .marked_unread = true,
                         .is_voice = true,
                         .is_low_priority = true,
                         .is_tombstoned = true,
                         .is_encrypted = true,
                         .dm_user_id = "@bob:s",
                         .topic = "Chat",
                         .canonical_alias = "#bob:s",
                         .member_count = 2,
                         .notification_mode = NotificationMode::kMentions,
                         .call_participants = {"@bob:s"},
                         .last_activity = 1700000000000,
                         .is_space = true,
                         .is_knocked = true,
                         .dm_user_name = "Bob",
                         .dm_user_avatar = "mxc://s/bob"},
             R"({"id":"!r:s","name":"Bob","avatarUrl":"mxc://s/r","isDirect":true,)"
             R"("isInvite":true,"isFavourite":true,"unreadMessages":3,"unreadMentions":1,)"
             R"("unreadNotifications":2,"markedUnread":true,"isVoice":true,)"
             R"("isLowPriority":true,"isTombstoned":true,"isEncrypted":true,)"
             R"("dmUserId":"@bob:s","topic":"Chat","canonicalAlias":"#bob:s","memberCount":2,)"
             R"("notificationMode":"mentions","callParticipants":["@bob:s"],)"
             R"("lastActivity":1700000000000,"isSpace":true,"isKnocked":true,)"
             R"("dmUserName":"Bob","dmUserAvatar":"mxc://s/bob"})"),
  });
}

// Small records that share the rule that missing text becomes null and a missing list becomes [].
// Each that has optional parts is written once bare and once filled; the section has a filled case
// only.
TEST(RoomListRecordsTest, AliasesInvitesMentionsAndSections) {
  // The two timestamps differ when unset. An invite without one writes null, while a mention of an
  // event without a time writes 0, so a consumer has to treat that 0 as unknown.
  expect_golden({
      golden("alias without servers", ResolvedAlias{.room_id = "!r:s"},
             R"({"roomId":"!r:s","servers":[]})"),
      golden("alias with servers", ResolvedAlias{.room_id = "!r:s", .servers = {"s", "t"}},
             R"({"roomId":"!r:s","servers":["s","t"]})"),
      golden("invite without details", InviteInfo{.inviter_id = "@a:s"},
             R"({"inviterId":"@a:s","inviterName":null,"inviterAvatar":null,"timestamp":null})"),
      golden("invite with all",
             InviteInfo{.inviter_id = "@a:s",
                        .inviter_name = "A",
                        .inviter_avatar = "mxc://s/a",
                        .timestamp = 4},
             R"({"inviterId":"@a:s","inviterName":"A","inviterAvatar":"mxc://s/a",)"
             R"("timestamp":4})"),
      golden("mention of an event without time", UnreadMention{.event_id = "$e", .sender = "@a:s"},
             R"({"eventId":"$e","sender":"@a:s","senderName":null,"timestamp":0})"),
      golden("mention with all",
             UnreadMention{.event_id = "$e", .sender = "@a:s", .sender_name = "A", .timestamp = 8},
             R"({"eventId":"$e","sender":"@a:s","senderName":"A","timestamp":8})"),
      golden("section",
             RoomSection{
                 .tag = "u.work", .name = "Work", .space_id = "home-space", .above_rooms = true},
             R"({"tag":"u.work","name":"Work","spaceId":"home-space","aboveRooms":true})"),
      golden("user without profile", UserResult{.user_id = "@a:s"},
             R"({"userId":"@a:s","displayName":null,"avatarUrl":null})"),
      golden("user with profile",
             UserResult{.user_id = "@a:s", .display_name = "A", .avatar_url = "mxc://s/a"},
             R"({"userId":"@a:s","displayName":"A","avatarUrl":"mxc://s/a"})"),
  });
}

// Covers the flat summary, the hierarchy with its full child entries, and the graph, whose nodes
// hold only links to their children. A nested record is written in the same form as it has on its
// own.
TEST(RoomListRecordsTest, SpaceSummariesHierarchiesAndGraphs) {
  // Only the id is set. The value is used three times below: by itself, as the hierarchy's own
  // space and as its single child.
  const SpaceChild bare_child{.id = "!c:s"};
  // An unset child name is written as "", not null, whereas the topic, avatar, alias and join rule
  // are null when unset. This text must match bare_child, so a new SpaceChild key has to be added
  // here and in the filled case below.
  const char* bare_child_json =
      R"({"id":"!c:s","name":"","topic":null,"avatarUrl":null,"canonicalAlias":null,)"
      R"("memberCount":0,"isSpace":false,"joined":false,"invited":false,"knocked":false,)"
      R"("via":[],"suggested":false,"joinRule":null,"worldReadable":false,"childrenCount":0})";
  // The complete hierarchy builds its expected text from bare_child_json, so it checks the nesting
  // and not the child's keys again. The std::string around the first piece is needed because two
  // char pointers cannot be added. A default hierarchy has a null space and is not complete. A
  // link's order is text, so "10" keeps its quotes and does not become a number, and an unset
  // order is null. A node without a parent writes canonicalParent as null rather than dropping the
  // key.
  expect_golden({
      golden("space summary without optional values", SpaceSummary{.id = "!s:s", .name = "S"},
             R"({"id":"!s:s","name":"S","avatarUrl":null,"childrenCount":0,"memberCount":0,)"
             R"("topic":null})"),
      golden("space summary with all",
             SpaceSummary{.id = "!s:s",
                          .name = "S",
                          .avatar_url = "mxc://s/s",
                          .children_count = 3,
                          .member_count = 9,
                          .topic = "T"},
             R"({"id":"!s:s","name":"S","avatarUrl":"mxc://s/s","childrenCount":3,)"
             R"("memberCount":9,"topic":"T"})"),
      golden("child without optional values", bare_child, bare_child_json),
      golden("child with all",
             SpaceChild{.id = "!c:s",
                        .name = "C",
                        .topic = "T",
                        .avatar_url = "mxc://s/c",
                        .canonical_alias = "#c:s",
                        .member_count = 5,
                        .is_space = true,
                        .joined = true,
                        .invited = true,
                        .knocked = true,
                        .via = {"s"},
                        .suggested = true,
                        .join_rule = "public",
                        .world_readable = true,
                        .children_count = 2},
             R"({"id":"!c:s","name":"C","topic":"T","avatarUrl":"mxc://s/c",)"
             R"("canonicalAlias":"#c:s","memberCount":5,"isSpace":true,"joined":true,)"
             R"("invited":true,"knocked":true,"via":["s"],"suggested":true,)"
             R"("joinRule":"public","worldReadable":true,"childrenCount":2})"),
      golden("hierarchy without the space's own entry", SpaceHierarchy{},
             R"({"space":null,"children":[],"complete":false})"),
      golden("complete hierarchy",
             SpaceHierarchy{.space = bare_child, .children = {bare_child}, .complete = true},
             std::string(R"({"space":)") + bare_child_json + R"(,"children":[)" + bare_child_json +
                 R"(],"complete":true})"),
      golden("link without order", SpaceLink{.room_id = "!c:s"},
             R"({"roomId":"!c:s","order":null,"suggested":false,"timestamp":0,"via":[]})"),
      golden("link whose order looks like a number stays text",
             SpaceLink{
                 .room_id = "!c:s", .order = "10", .suggested = true, .timestamp = 6, .via = {"s"}},
             R"({"roomId":"!c:s","order":"10","suggested":true,"timestamp":6,"via":["s"]})"),
      golden("room without child links or parent", SpaceNode{.space_id = "!r:s"},
             R"({"spaceId":"!r:s","children":[],"canonicalParent":null})"),
      golden("space with a link and a parent",
             SpaceNode{.space_id = "!s:s",
                       .children = {SpaceLink{.room_id = "!c:s"}},
                       .canonical_parent = "!p:s"},
             R"({"spaceId":"!s:s","children":[{"roomId":"!c:s","order":null,"suggested":false,)"
             R"("timestamp":0,"via":[]}],"canonicalParent":"!p:s"})"),
  });
}

// Covers directory entries and the page that carries them. Here an unset room name is null, unlike
// the empty string of a space child, so the two records cannot share an expected text.
TEST(RoomListRecordsTest, PublicRoomDirectory) {
  // Used by itself and again as the only room of the filled page.
  const PublicRoom bare{.id = "!r:s"};
  const char* bare_json =
      R"({"id":"!r:s","alias":null,"name":null,"topic":null,"avatarUrl":null,"memberCount":0,)"
      R"("isSpace":false,"joinRule":null,"worldReadable":false})";
  // An empty page still writes all three keys. A null next goes with the last page, while "n2" is
  // passed on as given. The filled page sets total to 0 on purpose: a known total of zero must be
  // written as 0 and not fall back to null, which stands for a total that was not given.
  expect_golden({
      golden("room without optional values", bare, bare_json),
      golden("room with all",
             PublicRoom{.id = "!r:s",
                        .alias = "#r:s",
                        .name = "R",
                        .topic = "T",
                        .avatar_url = "mxc://s/r",
                        .member_count = 12,
                        .is_space = true,
                        .join_rule = "knock",
                        .world_readable = true},
             R"({"id":"!r:s","alias":"#r:s","name":"R","topic":"T","avatarUrl":"mxc://s/r",)"
             R"("memberCount":12,"isSpace":true,"joinRule":"knock","worldReadable":true})"),
      golden("last page without a total", PublicRoomsPage{},
             R"({"rooms":[],"next":null,"total":null})"),
      golden("page with all", PublicRoomsPage{.rooms = {bare}, .next = "n2", .total = 0},
             std::string(R"({"rooms":[)") + bare_json + R"(],"next":"n2","total":0})"),
  });
}

}  // namespace
}  // namespace halvorsine::records
