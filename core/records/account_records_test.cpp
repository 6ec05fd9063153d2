// Writer tests of profiles, presence, notifications, image packs and widgets.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "core/records/emoji_pack.hpp"
#include "core/records/notification.hpp"
#include "core/records/notification_mode.hpp"
#include "core/records/notification_prefs.hpp"
#include "core/records/presence.hpp"
#include "core/records/user_profile.hpp"
#include "core/records/widget.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// The expected texts spell out keys, key order and nulls, so a renamed, reordered or dropped
// member fails here. A profile built from a user id alone still has all six keys: the four unset
// optionals (displayName, avatarUrl, customStatus, presence) are written as null, and isIgnored as
// its default false. A reader of the JSON can therefore count on each key being there.
TEST(AccountRecordsTest, UserProfilesWithPresenceAndCustomStatus) {
  // CustomStatus and PresenceInfo are tested inside a profile and on their own, because both
  // places must give the same object. The presence state is an enum written as a plain string, so
  // kUnavailable becomes "unavailable". In the bare PresenceInfo, lastActiveAgoMs is null because
  // the time is unknown, while currentlyActive is a plain bool and falls back to false. A null
  // expiresAt means that the status does not expire.
  expect_golden({
      golden("no custom status, unknown presence", UserProfile{.user_id = "@a:s"},
             R"({"userId":"@a:s","displayName":null,"avatarUrl":null,"customStatus":null,)"
             R"("presence":null,"isIgnored":false})"),
      golden("profile with all",
             UserProfile{.user_id = "@a:s",
                         .display_name = "Alice",
                         .avatar_url = "mxc://s/a",
                         .custom_status = CustomStatus{.text = "Away", .expires_at = 99},
                         .presence = PresenceInfo{.state = Presence::kUnavailable,
                                                  .currently_active = true,
                                                  .last_active_ago_ms = 30000,
                                                  .status_msg = "brb"},
                         .is_ignored = true},
             R"({"userId":"@a:s","displayName":"Alice","avatarUrl":"mxc://s/a",)"
             R"("customStatus":{"text":"Away","expiresAt":99},"presence":{)"
             R"("state":"unavailable","currentlyActive":true,"lastActiveAgoMs":30000,)"
             R"("statusMsg":"brb"},"isIgnored":true})"),
      golden("presence without optional values", PresenceInfo{.state = Presence::kOnline},
             R"({"state":"online","currentlyActive":false,"lastActiveAgoMs":null,)"
             R"("statusMsg":null})"),
      golden("custom status that does not expire", CustomStatus{.text = "On a call"},
             R"({"text":"On a call","expiresAt":null})"),
      golden("offline", Presence::kOffline, R"("offline")"),
  });
}

// The first two cases differ in the optional names and the flags. Without names, roomName and
// senderName are null and are not replaced by the room id or the user id. The four flags spoiler,
// highlight, sound and isDirect start as false and are written even then. The full case turns each
// of them on, so a flag that is written under another's key is noticed only if it is missing or
// misnamed.
TEST(AccountRecordsTest, NotificationsAndTheirModes) {
  // An empty optional mode is written as null, which differs from "mute": null means that no mode
  // is set for the room. Default prefs have both chat kinds at "all", both mention switches off
  // and an empty keyword list, written as [] and not null. Keywords keep the order they were given
  // in, so "lunch" stays before "deploy".
  expect_golden({
      golden("notification without names",
             Notification{.room_id = "!r:s", .event_id = "$e", .sender = "@a:s", .body = "hi"},
             R"({"roomId":"!r:s","roomName":null,"eventId":"$e","sender":"@a:s",)"
             R"("senderName":null,"body":"hi","spoiler":false,"highlight":false,)"
             R"("sound":false,"isDirect":false})"),
      golden("notification with all",
             Notification{.room_id = "!r:s",
                          .room_name = "Room",
                          .event_id = "$e",
                          .sender = "@a:s",
                          .sender_name = "Alice",
                          .body = "hi",
                          .spoiler = true,
                          .highlight = true,
                          .sound = true,
                          .is_direct = true},
             R"({"roomId":"!r:s","roomName":"Room","eventId":"$e","sender":"@a:s",)"
             R"("senderName":"Alice","body":"hi","spoiler":true,"highlight":true,)"
             R"("sound":true,"isDirect":true})"),
      golden("all", NotificationMode::kAll, R"("all")"),
      golden("mentions", NotificationMode::kMentions, R"("mentions")"),
      golden("mute", NotificationMode::kMute, R"("mute")"),
      golden("no room mode", std::optional<NotificationMode>{}, "null"),
      golden("prefs without keywords", NotificationPrefs{},
             R"({"directChats":"all","groupChats":"all","userMentions":false,)"
             R"("roomMentions":false,"keywords":[]})"),
      golden("prefs with all",
             NotificationPrefs{.direct_chats = NotificationMode::kMute,
                               .group_chats = NotificationMode::kMentions,
                               .user_mentions = true,
                               .room_mentions = true,
                               .keywords = {"lunch", "deploy"}},
             R"({"directChats":"mute","groupChats":"mentions","userMentions":true,)"
             R"("roomMentions":true,"keywords":["lunch","deploy"]})"),
  });
}

// An empty image list is written as [], while the absent avatarUrl and roomId are null, so lists
// and optionals must not be treated alike. The first pack has no room id, the second names its
// room.
TEST(AccountRecordsTest, EmojiPacks) {
  // The emoticon and sticker flags are independent: "cat" sets both, and "dog" sets neither and
  // gets false twice, with no use filled in for it. Images are written in vector order, and an
  // image without a body has a null one.
  expect_golden({
      golden("own pack without images", EmojiPack{.id = "user", .name = "Mine"},
             R"({"id":"user","name":"Mine","avatarUrl":null,"roomId":null,"images":[]})"),
      golden("room pack with an image for both uses",
             EmojiPack{.id = "p",
                       .name = "Cats",
                       .avatar_url = "mxc://s/p",
                       .room_id = "!r:s",
                       .images = {PackImage{.shortcode = "cat",
                                            .url = "mxc://s/cat",
                                            .body = "A cat",
                                            .emoticon = true,
                                            .sticker = true},
                                  PackImage{.shortcode = "dog", .url = "mxc://s/dog"}}},
             R"({"id":"p","name":"Cats","avatarUrl":"mxc://s/p","roomId":"!r:s","images":[)"
             R"({"shortcode":"cat","url":"mxc://s/cat","body":"A cat","emoticon":true,)"
             R"("sticker":true},{"shortcode":"dog","url":"mxc://s/dog","body":null,)"
             R"("emoticon":false,"sticker":false}]})"),
  });
}

// The data member is a JsonValue and goes into the output as the JSON it holds. Left unset, it is
// null, like the missing name and creator. The placeholder $matrix_room_id in the second URL comes
// out unchanged, as the writer substitutes nothing.
TEST(AccountRecordsTest, WidgetDataIsWrittenAsJsonNotAsText) {
  // In the second case the text is parsed first, so data is an object, and its keys come out
  // sorted: "conferenceId" precedes "domain" although the input had them the other way round. In
  // the third case JsonValue is constructed from the text without parsing, so it holds a string.
  // That string is written quoted, with its inner quotes escaped.
  expect_golden({
      golden("widget with null data and no name or creator",
             Widget{.id = "w", .kind = "m.custom", .url = "https://w"},
             R"({"id":"w","kind":"m.custom","name":null,"url":"https://w","creator":null,)"
             R"("data":null})"),
      golden("widget with all",
             Widget{.id = "w",
                    .kind = "m.jitsi",
                    .name = "Call",
                    .url = "https://w/$matrix_room_id",
                    .creator = "@a:s",
                    .data = JsonValue::parse(R"({"domain":"meet","conferenceId":"abc"})")},
             R"({"id":"w","kind":"m.jitsi","name":"Call","url":"https://w/$matrix_room_id",)"
             R"("creator":"@a:s","data":{"conferenceId":"abc","domain":"meet"}})"),
      golden("widget whose data is a string holding JSON keeps it a string",
             Widget{.id = "w", .kind = "k", .url = "u", .data = JsonValue(R"({"a":1})")},
             R"({"id":"w","kind":"k","name":null,"url":"u","creator":null,)"
             R"("data":"{\"a\":1}"})"),
  });
}

}  // namespace
}  // namespace halvorsine::records
