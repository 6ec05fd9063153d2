// Writer tests of group-call records.

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "core/records/call_event.hpp"
#include "core/records/call_member.hpp"
#include "core/records/incoming_call.hpp"
#include "core/records/sfu_config.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// Sets just the ids, the identity and the join time; the rest keeps its defaults. The values must
// agree with the text in kBareMember.
CallMember bare_member() {
  return {.user_id = "@a:s", .device_id = "D", .identity = "@a:s:D", .joined_at = 10};
}

// Serves both as the expected text of a single member and as the list element in the members
// event, so a change in how a member is written is made here once for both.
constexpr const char* kBareMember =
    R"({"userId":"@a:s","deviceId":"D","identity":"@a:s:D","serviceUrl":null,"intent":null,)"
    R"("joinedAt":10,"isOwnDevice":false,"membershipEventId":null,"displayName":null,)"
    R"("avatarUrl":null})";

// The two member cases cover each optional field both unset and set. An unset one appears as null,
// and isOwnDevice as false. The last case passes a vector directly and expects [] for an empty
// one, not null.
TEST(CallRecordsTest, CallMembers) {
  expect_golden({
      golden("member naming no service, intent or event", bare_member(), kBareMember),
      golden("member with all",
             CallMember{.user_id = "@a:s",
                        .device_id = "D",
                        .identity = "@a:s:D",
                        .service_url = "https://sfu",
                        .intent = "m.room",
                        .joined_at = 10,
                        .is_own_device = true,
                        .membership_event_id = "$m",
                        .display_name = "A",
                        .avatar_url = "mxc://s/a"},
             R"({"userId":"@a:s","deviceId":"D","identity":"@a:s:D","serviceUrl":"https://sfu",)"
             R"("intent":"m.room","joinedAt":10,"isOwnDevice":true,"membershipEventId":"$m",)"
             R"("displayName":"A","avatarUrl":"mxc://s/a"})"),
      golden("empty call", std::vector<CallMember>{}, "[]"),
  });
}

// The tag comes first in each variant, so a reader can tell the kind of event before its other
// members. Unanswered has no members, and its object holds the tag alone.
TEST(CallRecordsTest, CallEventWritesEveryVariantWithItsTagFirst) {
  using E = CallEvent;
  expect_golden({
      golden("members of an empty call", E{E::Members{}}, R"({"type":"members","members":[]})"),
      golden("members", E{E::Members{{bare_member()}}},
             R"({"type":"members","members":[)" + std::string(kBareMember) + "]}"),
      golden("key with the largest index",
             E{E::Key{.identity = "@a:s:D",
                      .index = std::numeric_limits<std::uint32_t>::max(),
                      .key = "q83v"}},
             R"({"type":"key","identity":"@a:s:D","index":4294967295,"key":"q83v"})"),
      golden("declined keeps its underscore", E{E::Declined{.user_id = "@b:s"}},
             R"({"type":"declined","user_id":"@b:s"})"),
      golden("unanswered", E{E::Unanswered{}}, R"({"type":"unanswered"})"),
      golden("reaction", E{E::Reaction{.identity = "@a:s:D", .emoji = "🎉"}},
             R"({"type":"reaction","identity":"@a:s:D","emoji":"🎉"})"),
      golden("hand lowered", E{E::HandRaised{.identity = "@a:s:D"}},
             R"({"type":"handRaised","identity":"@a:s:D","raised":false})"),
      golden("hand raised", E{E::HandRaised{.identity = "@a:s:D", .raised = true}},
             R"({"type":"handRaised","identity":"@a:s:D","raised":true})"),
      golden("error", E{E::Error{.message = "lost", .fatal = true}},
             R"({"type":"error","message":"lost","fatal":true})"),
  });
}

// An incoming call that sets only its ids, sender and expiry has null for both names and the
// intent, and false for ring. The second case sets everything, with ring true.
TEST(CallRecordsTest, IncomingCallsAndMediaServerAccess) {
  // The last case expects the jwt in full, since the receiver of this JSON needs the token to
  // connect. Only the streamed form, tested below, hides it.
  expect_golden({
      golden("plain notification without names",
             IncomingCall{.room_id = "!r:s", .event_id = "$n", .sender = "@a:s", .expires_at = 9},
             R"({"roomId":"!r:s","roomName":null,"eventId":"$n","sender":"@a:s",)"
             R"("senderName":null,"ring":false,"intent":null,"expiresAt":9})"),
      golden("ring with all",
             IncomingCall{.room_id = "!r:s",
                          .room_name = "Room",
                          .event_id = "$n",
                          .sender = "@a:s",
                          .sender_name = "A",
                          .ring = true,
                          .intent = "m.voice",
                          .expires_at = 9},
             R"({"roomId":"!r:s","roomName":"Room","eventId":"$n","sender":"@a:s",)"
             R"("senderName":"A","ring":true,"intent":"m.voice","expiresAt":9})"),
      golden("media server access",
             SfuConfig{.service_url = "https://jwt",
                       .url = "wss://sfu",
                       .jwt = "eyJ.secret",
                       .identity = "@a:s:D",
                       .alias = "!r:s"},
             R"({"serviceUrl":"https://jwt","url":"wss://sfu","jwt":"eyJ.secret",)"
             R"("identity":"@a:s:D","alias":"!r:s"})"),
  });
}

// Streaming is a separate path from write_json: it puts a fixed marker in place of the jwt and
// prints the other four fields as they are.
TEST(CallRecordsTest, PrintingMediaServerAccessRedactsTheToken) {
  std::ostringstream out;
  out << SfuConfig{.service_url = "https://jwt",
                   .url = "wss://sfu",
                   .jwt = "eyJ.secret",
                   .identity = "@a:s:D",
                   .alias = "!r:s"};
  // Comparing the whole text, and not just looking for the marker, also fails if the token turns
  // up anywhere else in the output. A field added to the printed form has to be added here too.
  EXPECT_EQ(out.str(),
            "SfuConfig{serviceUrl=https://jwt, url=wss://sfu, jwt=<redacted>, identity=@a:s:D, "
            "alias=!r:s}");
}

}  // namespace
}  // namespace halvorsine::records
