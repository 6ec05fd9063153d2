/*
 * Runs the event filter over a table of small raw events, each with the expected answer. The table
 * mixes events the SDK's default filter decides with those that only the added rules let in.
 */
#include "core/timeline/timeline_event_filter.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

TEST(TimelineEventFilter, ShowsMessagesOfAnyTypeAndStablePollsButNoEditsOrReactions) {
  struct Case {
    const char* what;
    const char* event;
    bool shown;
  };
  // The state event and the redacted stable poll are shown although the added rules refuse both,
  // so their yes comes from the default filter. The thread reply has a relation too, but only
  // "m.replace" hides a message.
  const std::vector<Case> cases = {
      {"text", R"({"type":"m.room.message","content":{"msgtype":"m.text","body":"x"}})", true},
      {"custom message type",
       R"({"type":"m.room.message","content":{"msgtype":"org.example.x","body":"x"}})", true},
      {"edit",
       R"({"type":"m.room.message","content":{"msgtype":"m.text","body":"* x",)"
       R"("m.relates_to":{"rel_type":"m.replace","event_id":"$e"}}})",
       false},
      {"thread reply",
       R"({"type":"m.room.message","content":{"msgtype":"org.example.x","body":"x",)"
       R"("m.relates_to":{"rel_type":"m.thread","event_id":"$e"}}})",
       true},
      {"stable poll start", R"({"type":"m.poll.start","content":{}})", true},
      {"unstable poll start", R"({"type":"org.matrix.msc3381.poll.start","content":{}})", true},
      {"reaction", R"({"type":"m.reaction","content":{}})", false},
      {"redaction", R"({"type":"m.room.redaction","content":{"redacts":"$e"}})", false},
      {"state", R"({"type":"org.example.state","state_key":"","content":{}})", true},
      {"unknown", R"({"type":"org.example.event","content":{}})", false},
      {"redacted stable poll",
       R"({"type":"m.poll.start","content":{},"unsigned":{"redacted_because":{}}})", true},
  };
  // The label is printed on failure, since the cases share one assertion.
  for (const auto& c : cases)
    EXPECT_EQ(timeline_event_filter(JsonValue::parse(c.event)), c.shown) << c.what;
}

}  // namespace
}  // namespace halvorsine::timeline
