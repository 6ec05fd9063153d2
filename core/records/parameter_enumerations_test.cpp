// Enumerations without data and the tagged unions that calls take as arguments.

#include <gtest/gtest.h>

#include <sstream>

#include "core/records/mention_rule.hpp"
#include "core/records/message_kind.hpp"
#include "core/records/notification_mode_reader.hpp"
#include "core/records/presence_reader.hpp"
#include "core/records/reader_test_support.hpp"
#include "core/records/room_kind.hpp"
#include "core/records/timeline_kind.hpp"
#include "core/records/uia_auth.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_failures;
using testing::failure_of;
using testing::FailureCase;
using testing::json;
using testing::read_ok;

// Every name reads as the value at its position, as a string and as a single-key object.
template <auto Decode, class Names>
void expect_every_name_reads(const Names& names) {
  // Driven by the name table itself, so a name added there is tested without a change here. For
  // the table {"user", "room"}, i = 1 builds the texts `"room"` and `{"room":null}`, and both must
  // read as the value 1, which is kRoom.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name(names[i]);
    // The same two checks run for each name, so a failure message needs the name to show which one
    // broke.
    SCOPED_TRACE(name);
    // The cast works as a position because the enumerators count up from 0. Giving one an explicit
    // value would break the match with the table.
    EXPECT_EQ(static_cast<std::size_t>(read_ok<Decode>('"' + name + '"')), i);
    EXPECT_EQ(static_cast<std::size_t>(read_ok<Decode>(R"({")" + name + R"(":null})")), i);
  }
}

TEST(ParameterEnumerations, EveryNameReads) {
  // The decoder is a template argument, while the type of the table is deduced from the function
  // argument.
  expect_every_name_reads<decode_room_kind>(kRoomKindNames);
  expect_every_name_reads<decode_presence>(kPresenceNames);
  expect_every_name_reads<decode_mention_rule>(kMentionRuleNames);
  expect_every_name_reads<decode_notification_mode>(kNotificationModeNames);
  expect_every_name_reads<decode_message_kind>(kMessageKindNames);
}

TEST(ParameterEnumerations, FailureTexts) {
  // The texts are compared word for word. In `{"people":1}` the name is known but its value has to
  // be null, hence "expected unit". No key and two keys give the same message, since both break
  // the single-key rule. `"People"` fails because names are matched with their case. Two names are
  // listed as "`user` or `room`", three or more as "one of" with commas.
  static constexpr FailureCase kCases[] = {
      {failure_of<decode_room_kind>, R"({"people":1})", "invalid type: integer `1`, expected unit"},
      {failure_of<decode_room_kind>, "{}", "invalid value: map, expected map with a single key"},
      {failure_of<decode_room_kind>, R"({"all":null,"people":null})",
       "invalid value: map, expected map with a single key"},
      {failure_of<decode_room_kind>, R"("People")",
       "unknown variant `People`, expected one of `all`, `people`, `groups`, `unread`, "
       "`favourites`, `invites`"},
      // The name is judged before the member's value.
      {failure_of<decode_room_kind>, R"({"everything":1})",
       "unknown variant `everything`, expected one of `all`, `people`, `groups`, `unread`, "
       "`favourites`, `invites`"},
      {failure_of<decode_notification_mode>, "null", "invalid type: null, expected string or map"},
      {failure_of<decode_message_kind>, "5", "invalid type: integer `5`, expected string or map"},
      {failure_of<decode_message_kind>, R"(["text"])",
       "invalid type: sequence, expected string or map"},
      {failure_of<decode_message_kind>, R"("markdown")",
       "unknown variant `markdown`, expected one of `text`, `emote`, `notice`"},
      {failure_of<decode_mention_rule>, R"("everyone")",
       "unknown variant `everyone`, expected `user` or `room`"},
      {failure_of<decode_presence>, R"("away")",
       "unknown variant `away`, expected one of `online`, `unavailable`, `offline`"},
  };
  expect_failures(kCases);
}

TEST(TaggedUnions, TimelineKindForms) {
  using K = TimelineKind;
  // In the object form the tag may stand behind the members and unknown keys such as `x` are
  // ignored. In the array form the tag comes first and the members follow by position, so
  // `["thread","$r"]` equals `{"rootEventId":"$r","type":"thread"}`.
  const struct {
    std::string_view input;
    TimelineKind kind;
  } kCases[] = {
      // A variant without members ignores whatever else the object holds.
      {R"({"type":"main","eventId":"$e"})", K{K::Main{}}},
      {R"(["main"])", K{K::Main{}}},
      {R"({"type":"pinned"})", K{K::Pinned{}}},
      {R"({"rootEventId":"$r","type":"thread"})", K{K::Thread{"$r"}}},
      {R"(["thread","$r"])", K{K::Thread{"$r"}}},
      {R"(["event","$e"])", K{K::Event{"$e"}}},
      {R"({"eventId":"$e","type":"event","x":1})", K{K::Event{"$e"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(read_ok<decode_timeline_kind>(c.input), c.kind);
  }
}

TEST(TaggedUnions, UiaAuthForms) {
  using A = UiaAuth;
  // A password step without a session can leave the key out of an object, but in an array it has
  // to fill the place with null: `["password","pw"]` is one of the failures below.
  const struct {
    std::string_view input;
    UiaAuth auth;
  } kCases[] = {
      {R"({"type":"password","password":"pw"})", A{A::Password{"pw", std::nullopt}}},
      {R"(["password","pw",null])", A{A::Password{"pw", std::nullopt}}},
      {R"(["password","pw","s1"])", A{A::Password{"pw", "s1"}}},
      {R"({"type":"fallback","session":"s1"})", A{A::Fallback{"s1"}}},
      {R"(["fallback","s1"])", A{A::Fallback{"s1"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(read_ok<decode_uia_auth>(c.input), c.auth);
  }
}

TEST(TaggedUnions, FailureTexts) {
  // Lengths count the elements after the tag, so `["main",1]` has length 1 and `["thread"]` length
  // 0. Too few elements name the struct variant, too many give just the expected count.
  // `["thread",5,"$b"]` has a wrong type and one element too many, and the type is reported,
  // because members are read before the leftover elements are counted. An empty array lacks its
  // tag and reports the missing field `type`, as an object without the key does. The order of
  // these checks decides which message a caller sees, so changing it changes results here.
  static constexpr FailureCase kCases[] = {
      {failure_of<decode_timeline_kind>, R"(["main",1])",
       "invalid length 1, expected 0 elements in sequence"},
      {failure_of<decode_timeline_kind>, R"("main")",
       "invalid type: string \"main\", expected internally tagged enum TimelineKind"},
      {failure_of<decode_timeline_kind>, "null",
       "invalid type: null, expected internally tagged enum TimelineKind"},
      {failure_of<decode_timeline_kind>, R"({"type":"thread"})", "missing field `rootEventId`"},
      {failure_of<decode_timeline_kind>, R"(["thread","$a","$b"])",
       "invalid length 2, expected 1 element in sequence"},
      {failure_of<decode_timeline_kind>, R"(["thread"])",
       "invalid length 0, expected struct variant TimelineKind::Thread with 1 element"},
      {failure_of<decode_timeline_kind>, R"(["thread",5,"$b"])",
       "invalid type: integer `5`, expected a string"},
      {failure_of<decode_timeline_kind>, R"({"type":"event","eventId":7})",
       "invalid type: integer `7`, expected a string"},
      {failure_of<decode_timeline_kind>, R"({"type":7})",
       "invalid type: integer `7`, expected variant identifier"},
      // The tag is judged before any member, whatever the key order.
      {failure_of<decode_timeline_kind>, R"({"eventId":7,"type":"Event"})",
       "unknown variant `Event`, expected one of `main`, `thread`, `pinned`, `event`"},
      {failure_of<decode_timeline_kind>, R"({"eventId":"$e"})", "missing field `type`"},
      {failure_of<decode_timeline_kind>, "[]", "missing field `type`"},
      {failure_of<decode_timeline_kind>, "[null]",
       "invalid type: null, expected variant identifier"},
      {failure_of<decode_uia_auth>, R"(["password","pw"])",
       "invalid length 1, expected struct variant UiaAuth::Password with 2 elements"},
      {failure_of<decode_uia_auth>, R"(["password","pw",null,1])",
       "invalid length 3, expected 2 elements in sequence"},
      {failure_of<decode_uia_auth>, R"(["fallback"])",
       "invalid length 0, expected struct variant UiaAuth::Fallback with 1 element"},
      {failure_of<decode_uia_auth>, R"({"type":"fallback"})", "missing field `session`"},
      {failure_of<decode_uia_auth>, R"({"type":"password","session":"s"})",
       "missing field `password`"},
      {failure_of<decode_uia_auth>, R"({"type":"sso","password":5})",
       "unknown variant `sso`, expected `password` or `fallback`"},
      // A password handed over in place of the whole step stays out of the text.
      {failure_of<decode_uia_auth>, R"("hunter2")",
       "invalid type: string \"<redacted>\", expected internally tagged enum UiaAuth"},
  };
  expect_failures(kCases);
}

TEST(TaggedUnions, PrintingAUiaAuthHidesThePassword) {
  // Printing matters because a failed EXPECT_EQ on a UiaAuth would use the same stream output in
  // its message.
  std::ostringstream out;
  out << UiaAuth{UiaAuth::Password{"hunter2", "s1"}};
  EXPECT_EQ(out.str().find("hunter2"), std::string::npos);
  // The session must still be printed. Without this check an operator that writes nothing would
  // pass too.
  EXPECT_NE(out.str().find("s1"), std::string::npos);
}

}  // namespace
}  // namespace halvorsine::records
