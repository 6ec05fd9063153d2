/*
 * Checks the mapping by writing each record as JSON and comparing that with the expected JSON, so
 * the written field names and nulls are covered as well. message builds a room message, and
 * entry_of takes an event through the typed parse, the mapping and the writer. Tests where the
 * typed content and the raw event differ, or where there is no event, call
 * entry_content_from_event directly.
 */
#include "core/timeline/entry_content.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/records/json_writer.hpp"
#include "sdk/timeline/event_content.hpp"

namespace halvorsine::timeline {
namespace {

using nlohmann::json;
namespace item = sdk::timeline;

// Parsing the text back makes comparisons independent of key order and spacing, and throws if the
// writer produced invalid JSON.
json written(const records::EntryContent& content) {
  std::string text;
  records::JsonWriter writer(text);
  write_json(writer, content);
  return json::parse(text);
}

// extra is merged at the top level and replaces keys of the same name, so a case can add
// "unsigned" beside the content.
json message(json content, json extra = json::object()) {
  json event = {
      {"event_id", "$e"}, {"type", "m.room.message"}, {"sender", "@b:s"}, {"content", content}};
  event.update(extra);
  return event;
}

// The entry of a remote event whose JSON is `event`.
json entry_of(const json& event, const std::optional<std::string>& own = std::nullopt) {
  // The same JSON serves as the source of the typed content and as the raw event, as for a message
  // that was not edited.
  return written(
      entry_content_from_event(item::content_of_event(event, nullptr, std::nullopt), own, &event));
}

// A failing row does not stop the loop, and its what text is printed to identify it.
TEST(EntryContent, MessagesByTheirType) {
  struct Case {
    const char* what;
    json event;
    json expected;
  };
  // The unknown message type has a formatted body and still expects null HTML. The undecryptable
  // row uses an Olm algorithm, so its reason is "unknown" whatever the cause. In the stable poll
  // start the extra braces around the body make m.text an array holding one object, the shape the
  // fallback reader looks for.
  const std::vector<Case> cases = {
      {"notice",
       message({{"msgtype", "m.notice"}, {"body", "n"}}),
       {{"type", "notice"}, {"body", "n"}, {"html", nullptr}}},
      {"unknown message type",
       message({{"msgtype", "org.example.custom"},
                {"body", "c"},
                {"format", "org.matrix.custom.html"},
                {"formatted_body", "<b>c</b>"}}),
       {{"type", "text"}, {"body", "c"}, {"html", nullptr}}},
      {"location with a title",
       message({{"msgtype", "m.location"},
                {"body", "here"},
                {"geo_uri", "geo:1,2"},
                {"title", "Home"}}),
       {{"type", "location"}, {"body", "here"}, {"geoUri", "geo:1,2"}, {"description", "Home"}}},
      {"verification request",
       message({{"msgtype", "m.key.verification.request"}, {"body", "v"}, {"to", "@a:s"}}),
       {{"type", "verificationRequest"}, {"to", "@a:s"}}},
      {"media without a source",
       message({{"msgtype", "m.image"}, {"body", "x.png"}}),
       {{"type", "other"}}},
      {"redacted",
       message(json::object(), {{"unsigned", {{"redacted_because", {{"sender", "@m:s"}}}}}}),
       {{"type", "redacted"}, {"by", "@m:s"}}},
      {"undecryptable",
       {{"event_id", "$e"},
        {"type", "m.room.encrypted"},
        {"content", {{"algorithm", "m.olm.v1.curve25519-aes-sha2"}}}},
       {{"type", "unableToDecrypt"}, {"reason", "unknown"}}},
      {"stable poll start",
       {{"event_id", "$e"},
        {"type", "m.poll.start"},
        {"content", {{"m.text", {{{"body", "Lunch?"}}}}}}},
       {{"type", "text"}, {"body", "Lunch?"}, {"html", nullptr}}},
      {"stable poll start without text",
       {{"event_id", "$e"}, {"type", "m.poll.start"}, {"content", json::object()}},
       {{"type", "other"}}},
      {"state",
       {{"event_id", "$e"},
        {"type", "m.room.topic"},
        {"state_key", ""},
        {"content", {{"topic", "t"}}},
        {"unsigned", {{"prev_content", {{"topic", "old"}}}}}},
       {{"type", "state"},
        {"eventType", "m.room.topic"},
        {"stateKey", ""},
        {"content", {{"topic", "t"}}},
        {"prevContent", {{"topic", "old"}}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(entry_of(c.event), c.expected) << c.what;
}

TEST(EntryContent, HtmlComesSanitisedFromTheEditOnlyWhenTheTypedContentHasSome) {
  // No typed formatted body: no HTML, whatever the JSON carries.
  const json plain = message({{"msgtype", "m.text"}, {"body", "b"}});
  // The typed content is parsed from plain while this copy is passed as the raw event. The typed
  // side therefore has no HTML, and the formatted body here must not show up in the entry.
  json claims_html = plain;
  claims_html["content"]["format"] = "org.matrix.custom.html";
  claims_html["content"]["formatted_body"] = "<b>b</b>";
  EXPECT_EQ(written(entry_content_from_event(item::content_of_event(plain, nullptr, std::nullopt),
                                             std::nullopt, &claims_html))
                .at("html"),
            nullptr);

  const json original = message({{"msgtype", "m.text"},
                                 {"body", "old"},
                                 {"format", "org.matrix.custom.html"},
                                 {"formatted_body", "old"}});
  // The outer body "* new" is the fallback for clients without edits, and the outer content has no
  // formatted body. Both the expected body and the HTML come from m.new_content.
  const json edit = message(
      {{"msgtype", "m.text"},
       {"body", "* new"},
       {"m.new_content",
        {{"msgtype", "m.text"},
         {"body", "new"},
         {"format", "org.matrix.custom.html"},
         {"formatted_body",
          R"html(<ol type="a" onclick="x()"><li><img src="mxc://s/e" data-mx-emoticon alt="e"></li></ol><script>bad()</script><span class="x">s</span>)html"}}},
       {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$e"}}}});
  // The typed content combines the original and its edit, while the raw event passed on is the
  // edit alone, as entry_content_from_event expects for an edited message.
  const auto typed = item::content_of_event(original, &edit, std::nullopt);
  const json entry = written(entry_content_from_event(typed, std::nullopt, &edit));
  EXPECT_EQ(entry.at("body"), "new");
  const std::string html = entry.at("html");
  // type and onclick sit on the same tag, so together with the onclick check below this shows that
  // attributes are filtered one by one and the tag itself is kept.
  EXPECT_NE(html.find(R"(<ol type="a">)"), std::string::npos) << html;
  EXPECT_NE(html.find("data-mx-emoticon"), std::string::npos) << html;
  // None of the words searched for here and below occurs in the visible text, so a hit means that
  // a tag or an attribute was left in.
  EXPECT_EQ(html.find("script"), std::string::npos) << html;
  EXPECT_EQ(html.find("onclick"), std::string::npos) << html;
  EXPECT_EQ(html.find("class"), std::string::npos) << html;
}

// The sender @m:s differs from the state key @a:s and the previous membership was join, so this
// leave reads as "Kicked". The name "A" stands only in the previous content, which exercises the
// fallback; the reason comes from the current content.
TEST(EntryContent, MembershipTakesThePreviousNameAndTheReason) {
  const json left = {
      {"event_id", "$e"},
      {"type", "m.room.member"},
      {"sender", "@m:s"},
      {"state_key", "@a:s"},
      {"content", {{"membership", "leave"}, {"reason", "spam"}}},
      {"unsigned", {{"prev_content", {{"membership", "join"}, {"displayname", "A"}}}}}};
  EXPECT_EQ(entry_of(left), json::parse(R"({"type":"membership","userId":"@a:s","displayName":"A",)"
                                        R"("change":"Kicked","reason":"spam"})"));
}

// The typed content is parsed from a full topic event, but the mapping gets a null event. The type
// and contents of a state entry are read from the raw JSON alone, so they come out as "" and null.
TEST(EntryContent, AStateEventWithoutJsonHasAnEmptyTypeAndNoContent) {
  const json topic = {{"event_id", "$e"},
                      {"type", "m.room.topic"},
                      {"state_key", ""},
                      {"content", {{"topic", "t"}}}};
  const auto typed = item::content_of_event(topic, nullptr, std::nullopt);
  EXPECT_EQ(written(entry_content_from_event(typed, std::nullopt, nullptr)),
            json::parse(R"({"type":"state","eventType":"","stateKey":"","content":null,)"
                        R"("prevContent":null})"));
  // A redaction shown without JSON (a local echo, a reply preview) cannot tell who redacted.
  item::EventContent redacted;
  // Built by hand: the redacted branch reads nothing from the typed content but its kind.
  redacted.kind = item::ContentKind::redacted;
  EXPECT_EQ(written(entry_content_from_event(redacted, std::nullopt, nullptr)),
            json::parse(R"({"type":"redacted","by":null})"));
}

// @u2:s votes for both answers and @u1:s for the first. That makes 2 and 1 votes, a total of 2
// distinct voters and not 3, and both ids in myVotes when @u2:s is the own user.
TEST(EntryContent, PollsCountVotesAndTheOwnChoices) {
  item::EventContent poll;
  poll.kind = item::ContentKind::poll;
  poll.poll = item::PollResults{"Q?",
                                "org.matrix.msc3381.poll.undisclosed",
                                2,
                                {{"a", "A", {"@u1:s", "@u2:s"}}, {"b", "B", {"@u2:s"}}},
                                false};
  EXPECT_EQ(written(entry_content_from_event(poll, "@u2:s", nullptr)),
            json::parse(R"({"type":"poll","poll":{"question":"Q?","undisclosed":true,)"
                        R"("maxSelections":2,"answers":[{"id":"a","text":"A","votes":2},)"
                        R"({"id":"b","text":"B","votes":1}],"myVotes":["a","b"],)"
                        R"("totalVotes":2,"ended":false}})"));
  // With no own user the votes are written as an empty array, not as null.
  EXPECT_EQ(written(entry_content_from_event(poll, std::nullopt, nullptr))
                .at("/poll/myVotes"_json_pointer),
            json::array());
}

TEST(EntryContent, SummariesAreOneLine) {
  // Parses the content as an outgoing message, so the cases need no event id or sender.
  const auto summary = [](json content) {
    return content_summary(item::content_of_outgoing("m.room.message", content));
  };
  // The carriage return has to go along with the newline, or the summary would end in an invisible
  // character.
  EXPECT_EQ(summary({{"msgtype", "m.text"}, {"body", "first\r\nsecond"}}), "first");
  EXPECT_EQ(summary({{"msgtype", "m.text"}, {"body", ""}}), "");
  // The filename differs from the body, so the body is the caption and wins. The file in the next
  // check has no filename, so its body serves as the name.
  EXPECT_EQ(
      summary(
          {{"msgtype", "m.image"}, {"body", "Look"}, {"filename", "a.png"}, {"url", "mxc://s/a"}}),
      "Look");
  EXPECT_EQ(summary({{"msgtype", "m.file"}, {"body", "a.pdf"}, {"url", "mxc://s/a"}}), "a.pdf");
  // A membership change has no text of its own to quote, so its summary is empty.
  const json member = {{"event_id", "$e"},
                       {"type", "m.room.member"},
                       {"state_key", "@a:s"},
                       {"content", {{"membership", "join"}}}};
  EXPECT_EQ(content_summary(item::content_of_event(member, nullptr, std::nullopt)), "");
}

}  // namespace
}  // namespace halvorsine::timeline
