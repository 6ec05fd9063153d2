/*
 * Checks how the user's outgoing relations appear in built timeline items and how
 * find_own_reaction looks them up. The helpers make loaded events and local echoes, sources_with
 * joins them for the user "@me:s", and event_items runs build_items and keeps the event items.
 * Loaded events pass through parse_event and echo content is dumped to text, so the tests begin
 * from serialized JSON in both cases.
 */
#include "sdk/timeline/echo_relations.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/timeline/item_builder.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;
using send_queue::LocalEcho;
using send_queue::SendState;

constexpr std::uint64_t kTime = 1709287200000;

// The result of parse_event is dereferenced unchecked, so the value given must be one it accepts.
ParsedEvent event(json value) {
  return *parse_event(value.dump());
}

ParsedEvent message(const std::string& id, const std::string& sender, const std::string& body) {
  return event({{"event_id", id},
                {"type", "m.room.message"},
                {"sender", sender},
                {"origin_server_ts", kTime},
                {"content", {{"msgtype", "m.text"}, {"body", body}}}});
}

json annotation(const std::string& target, const std::string& key) {
  return {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target}, {"key", key}}}};
}

// The event id is left unset, so the echo stands for one the server has not yet named and shows up
// as "txn:" plus the transaction id.
LocalEcho echo(const std::string& txn, const std::string& type, const json& content,
               SendState state = SendState::sending) {
  LocalEcho echo;
  echo.transaction_id = txn;
  echo.room_id = "!r:s";
  echo.event_type = type;
  echo.content = content.dump();
  echo.queued_at_ms = static_cast<std::int64_t>(kTime);
  echo.state = state;
  return echo;
}

ItemSources sources_with(std::vector<ParsedEvent> events, std::vector<LocalEcho> echoes) {
  ItemSources sources;
  sources.events = std::move(events);
  sources.echoes = std::move(echoes);
  sources.own_user_id = "@me:s";
  return sources;
}

std::vector<EventItem> event_items(const ItemSources& sources) {
  std::vector<EventItem> items;
  // Items whose event() is null are skipped, so the indexes and sizes in the tests count event
  // items only.
  for (const auto& item : build_items(sources, {default_event_filter, true, std::nullopt, false}))
    if (const auto* event = item.event())
      items.push_back(*event);
  return items;
}

TEST(EchoRelations, QueuedReactionsRedactionsAndEditsShowOnTheirEventsAtOnce) {
  // One echo for each kind of relation, each aimed at its own message. "$mine" is sent by "@me:s"
  // because relations_of takes an edit only from the sender of the original; the redaction names
  // "$gone" in its content, and event_of copies that to the top level.
  const auto sources =
      sources_with({message("$mine", "@me:s", "old text"), message("$theirs", "@b:s", "hello"),
                    message("$gone", "@me:s", "to remove")},
                   {echo("t1", "m.reaction", annotation("$theirs", "👍")),
                    echo("t2", "m.room.redaction", {{"redacts", "$gone"}}),
                    echo("t3", "m.room.message",
                         {{"msgtype", "m.text"},
                          {"body", "* new text"},
                          {"m.new_content", {{"msgtype", "m.text"}, {"body", "new text"}}},
                          {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", "$mine"}}}})});
  const auto items = event_items(sources);
  // Three messages and three echoes give three items, not six, in the order of the messages.
  ASSERT_EQ(items.size(), 3u);  // no item of their own
  EXPECT_EQ(items[0].content.body, "new text");
  EXPECT_TRUE(items[0].edited);
  ASSERT_EQ(items[1].reactions.size(), 1u);
  EXPECT_EQ(items[1].reactions[0].senders, std::vector<std::string>{"@me:s"});
  EXPECT_EQ(items[2].content.kind, ContentKind::redacted);
}

TEST(EchoRelations, AFailedRelationStaysAnItemSoThatItCanBeRetried) {
  // The same reaction as t1 above, but failed: is_pending_relation refuses it, so "$theirs" shows
  // no reaction and the echo follows as a second item.
  const auto sources =
      sources_with({message("$theirs", "@b:s", "hello")},
                   {echo("t1", "m.reaction", annotation("$theirs", "👍"), SendState::failed)});
  const auto items = event_items(sources);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].reactions.empty());
  EXPECT_EQ(items[1].id, "txn:t1");
}

TEST(EchoRelations, FindsTheOwnReactionSentOrQueuedButNotOneBeingRedacted) {
  const auto sent_reaction = event({{"event_id", "$r1"},
                                    {"type", "m.reaction"},
                                    {"sender", "@me:s"},
                                    {"content", annotation("$theirs", "a")}});
  // Another user's reaction with key "b" lets the test show that the sender matters as well as the
  // key.
  const auto other_sender = event({{"event_id", "$r2"},
                                   {"type", "m.reaction"},
                                   {"sender", "@b:s"},
                                   {"content", annotation("$theirs", "b")}});
  const auto base =
      std::vector<ParsedEvent>{message("$theirs", "@b:s", "hi"), sent_reaction, other_sender};

  // "a" is found through the loaded "$r1", while "b" is not found although "$r2" carries it, since
  // "@b:s" sent that one.
  const auto sent = find_own_reaction(sources_with(base, {}), "$theirs", "a");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->event_id, "$r1");
  EXPECT_FALSE(find_own_reaction(sources_with(base, {}), "$theirs", "b"));

  // Now the user's own "b" is queued as t9: its built event is named "txn:t9", and the lookup
  // returns the transaction id without the prefix.
  const auto queued = find_own_reaction(
      sources_with(base, {echo("t9", "m.reaction", annotation("$theirs", "b"))}), "$theirs", "b");
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->transaction_id, "t9");

  // The redaction is only queued, and "$r1" is still loaded without a redaction mark; its id among
  // the removed ones is enough to hide it.
  const auto redacting = sources_with(base, {echo("t5", "m.room.redaction", {{"redacts", "$r1"}})});
  EXPECT_FALSE(find_own_reaction(redacting, "$theirs", "a"));
}

}  // namespace
}  // namespace halvorsine::sdk::timeline
