/*
 * Checks the content builders, the reply relations and the content schema against literal JSON and
 * expected verdicts. The table-driven tests loop with EXPECT, so that one failing row does not
 * hide the next. The reply test changes a separate content for each situation, and asserts success
 * first because the later checks read what the call wrote.
 */
#include "core/sending/message_content.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sending/content_schema.hpp"
#include "core/sending/relations.hpp"

namespace halvorsine::sending {
namespace {

using nlohmann::json;
using records::MessageKind;

TEST(MessageContent, TextAndHtmlContents) {
  struct Case {
    const char* name;
    json built;
    json expected;
  };
  // The built values are computed while this table is initialised, so the loop below only
  // compares. The last two rows pin down that given HTML passes through as it is, even when empty.
  const Case cases[] = {
      {"plain text has no formatted body",
       markdown_text_content(MessageKind::kText, "hello"),
       {{"msgtype", "m.text"}, {"body", "hello"}}},
      {"markdown keeps the body and adds the html",
       markdown_text_content(MessageKind::kText, "say *hi*"),
       {{"msgtype", "m.text"},
        {"body", "say *hi*"},
        {"format", "org.matrix.custom.html"},
        {"formatted_body", "say <em>hi</em>"}}},
      {"emote without html",
       markdown_text_content(MessageKind::kEmote, "waves"),
       {{"msgtype", "m.emote"}, {"body", "waves"}}},
      {"notice",
       markdown_text_content(MessageKind::kNotice, "note"),
       {{"msgtype", "m.notice"}, {"body", "note"}}},
      {"empty html is still html",
       html_content(MessageKind::kText, "b", ""),
       {{"msgtype", "m.text"},
        {"body", "b"},
        {"format", "org.matrix.custom.html"},
        {"formatted_body", ""}}},
      {"html is taken unchanged",
       html_content(MessageKind::kEmote, "b", "<script>x</script>"),
       {{"msgtype", "m.emote"},
        {"body", "b"},
        {"format", "org.matrix.custom.html"},
        {"formatted_body", "<script>x</script>"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(MessageContent, Mentions) {
  struct Case {
    const char* name;
    records::MentionsInput input;
    json expected;
  };
  // In the last row four inputs become two ids: the malformed text goes, the second @z is a
  // repeat, and @a moves to the front.
  const Case cases[] = {
      {"empty input gives an empty object", {{}, false}, json::object()},
      {"room only", {{}, true}, {{"room", true}}},
      {"valid ids once each, ascending, invalid ones dropped",
       {{"@z:example.org", "not a user", "@a:example.org", "@z:example.org"}, false},
       {{"user_ids", {"@a:example.org", "@z:example.org"}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mentions_from_input(c.input), c.expected) << c.name;
}

TEST(MessageContent, StickerAndLocation) {
  // The parentheses round the json literal keep the macro from splitting it at its commas.
  EXPECT_EQ(sticker_content("cat", "mxc://example.org/abc"),
            (json{{"body", "cat"}, {"info", json::object()}, {"url", "mxc://example.org/abc"}}));

  const auto without = location_content("here", "geo:1,2", std::nullopt, 42);
  // The extra pair of braces round the text entry makes it an array with one object, as the
  // builder writes it.
  EXPECT_EQ(without, (json{{"msgtype", "m.location"},
                           {"body", "here"},
                           {"geo_uri", "geo:1,2"},
                           {"org.matrix.msc1767.text", {{{"body", "here"}}}},
                           {"org.matrix.msc3488.location", {{"uri", "geo:1,2"}}},
                           {"org.matrix.msc3488.asset", {{"type", "m.self"}}},
                           {"org.matrix.msc3488.ts", 42}}));
  // A default string_view still fills the optional, unlike nullopt above, so the description key
  // must appear with an empty value.
  const auto empty = location_content("here", "geo:1,2", std::string_view(), 42);
  EXPECT_EQ(empty["org.matrix.msc3488.location"], (json{{"uri", "geo:1,2"}, {"description", ""}}));
}

TEST(Relations, Replies) {
  const json message{{"event_id", "$m"}, {"sender", "@bob:x"}, {"content", {{"body", "b"}}}};
  const json threaded{
      {"event_id", "$t"},
      {"sender", "@bob:x"},
      {"content", {{"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", "$root"}}}}}};

  json to_other{{"body", "r"}};
  ASSERT_TRUE(make_reply(to_other, message, "@me:x", std::nullopt));
  EXPECT_EQ(to_other, (json{{"body", "r"},
                            {"m.relates_to", {{"m.in_reply_to", {{"event_id", "$m"}}}}},
                            {"m.mentions", {{"user_ids", {"@bob:x"}}}}}));

  // Replying as the sender, @bob:x, must not even create an m.mentions key.
  json to_own{{"body", "r"}};
  ASSERT_TRUE(make_reply(to_own, message, "@bob:x", std::nullopt));
  EXPECT_FALSE(to_own.contains("m.mentions"));

  // The content already mentions the sender, so one entry must remain and not two. The thread
  // comes from the replied-to event's root, not from its own id $t.
  json into_thread{{"body", "r"}, {"m.mentions", {{"user_ids", {"@bob:x"}}}}};
  ASSERT_TRUE(make_reply(into_thread, threaded, "@me:x", std::nullopt));
  EXPECT_EQ(into_thread["m.relates_to"], (json{{"m.in_reply_to", {{"event_id", "$t"}}},
                                               {"rel_type", "m.thread"},
                                               {"event_id", "$root"},
                                               {"is_falling_back", false}}));
  EXPECT_EQ(into_thread["m.mentions"]["user_ids"].size(), 1u);

  // The replied-to event is in no thread here, so $other can only come from the timeline's root.
  json in_timeline_thread{{"body", "r"}};
  ASSERT_TRUE(make_reply(in_timeline_thread, message, "@me:x", std::string("$other")));
  EXPECT_EQ(in_timeline_thread["m.relates_to"]["event_id"], "$other");

  // An empty state_key counts too: the key's presence marks a state event, not its value.
  json to_state{{"body", "r"}};
  EXPECT_FALSE(make_reply(to_state, json{{"event_id", "$s"}, {"sender", "@b:x"}, {"state_key", ""}},
                          "@me:x", std::nullopt));
}

TEST(ContentSchema, KnownTypesNeedTheirFields) {
  struct Case {
    const char* type;
    json content;
    bool accepted;
  };
  // A custom type passes with an object and fails with null, while the Matrix types are also held
  // to their own fields.
  const Case cases[] = {
      {"m.room.message", {{"msgtype", "m.text"}, {"body", "hi"}}, true},
      {"m.room.message", {{"body", "hi"}}, false},
      {"m.sticker", {{"body", "s"}, {"url", "mxc://a/b"}, {"info", json::object()}}, true},
      {"m.sticker", {{"body", "s"}, {"url", "https://a.example/b.png"}}, false},
      {"m.reaction", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$e"}}}}, false},
      {"org.example.custom", {{"anything", 1}}, true},
      {"org.example.custom", nullptr, false},
  };
  // The content is printed with the type because several rows share a type.
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<bool>(check_content(c.type, c.content)), c.accepted)
        << c.type << " " << c.content;
}

}  // namespace
}  // namespace halvorsine::sending
