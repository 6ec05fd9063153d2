/*
 * Checks the records built from timeline items in the JSON form the interface reads, and the
 * choice of readable raw events. Tests build an SDK item by hand or from event JSON, convert it
 * with timeline_entry_from_item, and compare the fields after a round trip through the JSON
 * writer. Local echoes, remote events, edits, state events, replies and virtual items each have
 * their own test, since each takes a different path through the conversion.
 */
#include "core/timeline/timeline_entry.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/records/json_writer.hpp"
#include "sdk/timeline/event_content.hpp"

namespace halvorsine::timeline {
namespace {

using nlohmann::json;
namespace item = sdk::timeline;

// Writing and parsing again puts the field names and the nulls for unset values under test too.
// Invalid output would make json::parse throw and fail the test.
json written(const records::TimelineEntry& entry) {
  std::string text;
  records::JsonWriter writer(text);
  write_json(writer, entry);
  return json::parse(text);
}

// event_id and sender are required, as at throws without them; a missing time becomes 0. The event
// is stored twice on purpose: content feeds the converted body, while original_json is where the
// mentions are read from.
item::EventItem remote_message(json event) {
  item::EventItem e;
  e.id = event.at("event_id");
  e.event_id = event.at("event_id");
  e.sender = event.at("sender");
  e.timestamp = event.value("origin_server_ts", 0u);
  e.content = item::content_of_event(event, nullptr, std::nullopt);
  e.original_json = item::SharedText(event.dump());
  return e;
}

json text_event(json content = {{"msgtype", "m.text"}, {"body", "hi"}}) {
  return {{"event_id", "$e"},
          {"type", "m.room.message"},
          {"sender", "@bob:s"},
          {"origin_server_ts", 5},
          {"content", content}};
}

TEST(TimelineEntry, LocalEchoesCarryTheirSendStateAndKey) {
  item::EventItem echo;
  echo.id = "txn:t1";
  echo.sender = "@ann:s";
  echo.content =
      item::content_of_outgoing("m.room.message", {{"msgtype", "m.text"}, {"body", "x"}});
  struct Case {
    sdk::send_queue::SendState state;
    std::optional<std::string> event_id;
    std::optional<std::string> error;
    json key;
    json event_id_field;
    json send_state;
    json send_error;
  };
  using S = sdk::send_queue::SendState;
  // Only the sent row has an event id, so only its key leaves the "txn:t1" form. The error text
  // appears only in the failed row.
  const std::vector<Case> cases = {
      {S::sending, std::nullopt, std::nullopt, "txn:t1", nullptr, "sending", nullptr},
      {S::sent, "$new", std::nullopt, "$new", "$new", "sent", nullptr},
      {S::failed, std::nullopt, "M_FORBIDDEN: no", "txn:t1", nullptr, "failed", "M_FORBIDDEN: no"},
  };
  for (const auto& c : cases) {
    // The same echo is reused and just its local part replaced, so differences between rows come
    // from the send state alone.
    echo.local = item::LocalSend{"t1", c.state, c.event_id, c.error};
    const json entry = written(timeline_entry_from_item({echo}, "@ann:s"));
    EXPECT_EQ(entry.at("itemKey"), c.key);
    EXPECT_EQ(entry.at("eventId"), c.event_id_field);
    EXPECT_EQ(entry.at("sendState"), c.send_state);
    EXPECT_EQ(entry.at("sendError"), c.send_error);
    EXPECT_EQ(entry.at("isOwn"), true);
    EXPECT_EQ(entry.at("readBy"), json::array());
    // The JSON of a local echo is not read, so its mentions are null, not an empty object.
    EXPECT_EQ(entry.at("mentions"), nullptr);
  }
}

TEST(TimelineEntry, RemoteEventsCarryProfilesReactionsReceiptsAndMentions) {
  // The number among the user ids must be dropped without losing the valid id beside it.
  auto event = remote_message(text_event(
      {{"msgtype", "m.text"}, {"body", "hi"}, {"m.mentions", {{"user_ids", {"@ann:s", 5}}}}}));
  event.profile = {true, std::nullopt, "mxc://s/avatar"};
  // Three senders give a count of 3, and "@ann:s", the own user below, is among them, so the
  // reaction is mine.
  event.reactions = {{"👍", {"@bob:s", "@ann:s", "@cat:s"}}};
  event.receipts = {{"@cat:s", 9}, {"@dan:s", std::nullopt}};
  const json entry = written(timeline_entry_from_item({event}, "@ann:s"));
  EXPECT_EQ(entry.at("kind"), "event");
  EXPECT_EQ(entry.at("itemKey"), "$e");
  EXPECT_EQ(entry.at("sendState"), nullptr);
  EXPECT_EQ(entry.at("sendError"), nullptr);
  // A loaded profile without a display name shows neither name nor avatar.
  EXPECT_EQ(entry.at("senderName"), nullptr);
  EXPECT_EQ(entry.at("senderAvatar"), nullptr);
  EXPECT_EQ(
      entry.at("reactions"),
      json::parse(R"([{"key":"👍","count":3,"mine":true,"senders":["@bob:s","@ann:s","@cat:s"]}])"));
  EXPECT_EQ(
      entry.at("readBy"),
      json::parse(R"([{"userId":"@cat:s","timestamp":9},{"userId":"@dan:s","timestamp":null}])"));
  EXPECT_EQ(entry.at("mentions"), json::parse(R"({"userIds":["@ann:s"],"room":false})"));
  EXPECT_EQ(entry.at("content"), json::parse(R"({"type":"text","body":"hi","html":null})"));

  // Without an own user id nothing is "mine"; without m.mentions there are none.
  auto plain = remote_message(text_event());
  plain.reactions = {{"👍", {"@ann:s"}}};
  const json anonymous = written(timeline_entry_from_item({plain}, std::nullopt));
  EXPECT_EQ(anonymous.at("reactions")[0].at("mine"), false);
  EXPECT_EQ(anonymous.at("mentions"), nullptr);

  // The avatar address is the same as before; adding the display name is what makes both fields
  // appear.
  event.profile = {true, "Bob", "mxc://s/avatar"};
  const json named = written(timeline_entry_from_item({event}, "@ann:s"));
  EXPECT_EQ(named.at("senderName"), "Bob");
  EXPECT_EQ(named.at("senderAvatar"), "mxc://s/avatar");
}

TEST(TimelineEntry, MentionsAndHtmlOfAnEditComeFromTheLatestEdit) {
  auto event = remote_message(text_event());
  // The mentions stand in the edit's own content, beside m.new_content and not inside it, because
  // that is the path the conversion reads.
  const json edit = {{"event_id", "$edit"},
                     {"type", "m.room.message"},
                     {"sender", "@bob:s"},
                     {"content",
                      {{"body", "* new"},
                       {"m.new_content",
                        {{"msgtype", "m.text"},
                         {"body", "new"},
                         {"format", "org.matrix.custom.html"},
                         {"formatted_body", "<b>new</b><script>x()</script>"}}},
                       {"m.mentions", {{"room", true}}},
                       {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$e"}}}}}};
  // An edited item needs all three assignments: content gives the new body, edited sets the flag,
  // and latest_edit_json supplies the mentions.
  event.content = item::content_of_event(text_event(), &edit, std::nullopt);
  event.edited = true;
  event.latest_edit_json = item::SharedText(edit.dump());
  const json entry = written(timeline_entry_from_item({event}, std::nullopt));
  EXPECT_EQ(entry.at("edited"), true);
  EXPECT_EQ(entry.at("mentions"), json::parse(R"({"userIds":[],"room":true})"));
  EXPECT_EQ(entry.at("content").at("body"), "new");
  // The script element is gone together with its text, while the bold markup stays.
  EXPECT_EQ(entry.at("content").at("html"), "<b>new</b>");
}

TEST(TimelineEntry, StateEventsHaveNoMessageParts) {
  const json member = {
      {"event_id", "$m"},
      {"type", "m.room.member"},
      {"sender", "@bob:s"},
      {"state_key", "@bob:s"},
      {"content", {{"membership", "join"}, {"displayname", "Bob"}, {"reason", "hi"}}}};
  item::EventItem event = remote_message(member);
  // Both values are set on purpose. A membership event is not message-like, so the conversion must
  // leave them out.
  event.edited = true;
  event.reactions = {{"x", {"@a:s"}}};
  const json entry = written(timeline_entry_from_item({event}, std::nullopt));
  EXPECT_EQ(entry.at("reactions"), json::array());
  EXPECT_EQ(entry.at("edited"), false);
  EXPECT_EQ(entry.at("inReplyTo"), nullptr);
  EXPECT_EQ(entry.at("thread"), nullptr);
  EXPECT_EQ(entry.at("content"),
            json::parse(R"({"type":"membership","userId":"@bob:s","displayName":"Bob",)"
                        R"("change":"Joined","reason":"hi"})"));
}

TEST(TimelineEntry, ThreadSummariesAndReplyPreviewsByTheirState) {
  auto root = remote_message(text_event());
  // A summary without a latest event still gives a thread object: the reply count is 3 and the
  // latest fields are null or false.
  root.thread = item::ThreadSummary{3, std::nullopt};
  json entry = written(timeline_entry_from_item({root}, std::nullopt));
  EXPECT_EQ(entry.at("thread"),
            json::parse(R"({"replies":3,"latestSender":null,"latestSenderName":null,)"
                        R"("latestSummary":null,"latestEventId":null,"latestTimestamp":null,)"
                        R"("latestRedacted":false,"latestUndecryptable":false})"));

  using State = item::ReplyDetails::State;
  // The body has two lines so that the ready case can show the difference: the summary stops
  // before the line break, while the content keeps the whole text.
  item::RepliedToEvent replied{
      "@ann:s",
      {true, "Ann", std::nullopt},
      item::content_of_outgoing("m.room.message",
                                {{"msgtype", "m.text"}, {"body", "line one\r\nline two"}})};
  // Not loaded and failed look the same to the interface, both unavailable; only loading is
  // pending.
  const std::vector<std::pair<item::ReplyDetails, json>> cases = {
      {{"$q", State::not_loaded, std::nullopt}, {{"state", "unavailable"}, {"eventId", "$q"}}},
      {{"$q", State::failed, std::nullopt}, {{"state", "unavailable"}, {"eventId", "$q"}}},
      {{"$q", State::loading, std::nullopt}, {{"state", "pending"}, {"eventId", "$q"}}},
      {{"$q", State::loaded, replied},
       json::parse(R"({"state":"ready","eventId":"$q","sender":"@ann:s","senderName":"Ann",)"
                   R"("summary":"line one","content":{"type":"text","body":"line one\r\nline two",)"
                   R"("html":null}})")},
  };
  for (const auto& [details, expected] : cases) {
    // Each round overwrites the reply on the same root, so no details carry over from the case
    // before.
    root.reply = details;
    EXPECT_EQ(written(timeline_entry_from_item({root}, std::nullopt)).at("inReplyTo"), expected);
  }
}

// The expected objects are compared whole, so an event field slipping into a virtual item would
// fail the test.
TEST(TimelineEntry, VirtualItemsCarryOnlyTheirIds) {
  EXPECT_EQ(written(timeline_entry_from_item({item::DateDivider{"date:1", 1000}}, std::nullopt)),
            json::parse(R"({"kind":"dateDivider","id":"date:1","timestamp":1000})"));
  EXPECT_EQ(written(timeline_entry_from_item({item::ReadMarker{"m"}}, std::nullopt)),
            json::parse(R"({"kind":"readMarker","id":"m"})"));
  EXPECT_EQ(written(timeline_entry_from_item({item::TimelineStart{"s"}}, std::nullopt)),
            json::parse(R"({"kind":"timelineStart","id":"s"})"));
}

TEST(TimelineEntry, RawEventSummaryNamesReadableMessagesOnly) {
  const auto event = [](json fields) {
    json e = {{"event_id", "$abc:s"}, {"type", "m.room.message"}, {"content", json::object()}};
    // An argument of {} arrives as null, not as an empty object, and update throws on null, so the
    // defaults are then used unchanged.
    if (fields.is_object())
      e.update(fields);
    return e.dump();
  };
  // This replaces the whole default content. The same event is refused or accepted below by the
  // flag alone.
  const json thread = {{"content", {{"m.relates_to", {{"rel_type", "m.thread"}}}}}};
  EXPECT_EQ(raw_event_summary(event({}), false), "$abc:s");
  EXPECT_EQ(raw_event_summary(event({{"type", "org.matrix.msc3381.poll.start"}}), false), "$abc:s");
  EXPECT_EQ(raw_event_summary(event({{"type", "m.reaction"}}), false), std::nullopt);
  // The null value shows that the key's presence marks a redaction, whatever it holds.
  EXPECT_EQ(raw_event_summary(event({{"unsigned", {{"redacted_because", nullptr}}}}), false),
            std::nullopt);
  EXPECT_EQ(raw_event_summary(event(thread), false), std::nullopt);
  EXPECT_EQ(raw_event_summary(event(thread), true), "$abc:s");
  // Thread replies are allowed here, so the room id in place of an event id is the only ground for
  // refusal.
  EXPECT_EQ(raw_event_summary(event({{"event_id", "!room:s"}}), true), std::nullopt);
  EXPECT_EQ(raw_event_summary("not json", true), std::nullopt);
}

}  // namespace
}  // namespace halvorsine::timeline
