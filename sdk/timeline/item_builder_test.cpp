/*
 * Checks the items `build_items` makes from hand-written rooms, one rule at a time. Small helpers
 * write events as JSON and pass them through `parse_event`, so a test covers parsing as well as
 * building. Each test fills an `ItemSources`, builds with a selection, and then looks at the whole
 * item list where dividers, markers or ids matter, or at the events alone through `events_of`. The
 * order in `sources.events` carries meaning: most events share the timestamp `kDay1`, so what
 * counts as later or latest cannot come from their times.
 */
#include "sdk/timeline/item_builder.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

// 2024-03-01 10:00 and the day after, in the middle of the day in every time zone's offset
// range that matters here.
constexpr std::uint64_t kDay1 = 1709287200000;
// The product is 86,400,000, which still fits an `int`, and is widened only when added to `kDay1`.
constexpr std::uint64_t kDay2 = kDay1 + 24 * 3600 * 1000;

// The result of `parse_event` is dereferenced unchecked, so a test may only pass JSON that parses
// as an event.
ParsedEvent event(json value) {
  return *parse_event(value.dump());
}

// `extra` is merged into the content at its top level: a key it shares with the content replaces
// the value there, and a new one such as `m.relates_to` is added beside `msgtype` and `body`.
ParsedEvent text(const std::string& id, const std::string& sender, const std::string& body,
                 std::uint64_t ts = kDay1, json extra = json::object()) {
  json content = {{"msgtype", "m.text"}, {"body", body}};
  content.update(extra);
  return event({{"event_id", id},
                {"type", "m.room.message"},
                {"sender", sender},
                {"origin_server_ts", ts},
                {"content", content}});
}

// Sends `content` as given, with no message body filled in, so it also serves for redactions and
// poll events.
ParsedEvent relation(const std::string& id, const std::string& sender, const std::string& type,
                     json content, std::uint64_t ts = kDay1) {
  return event({{"event_id", id},
                {"type", type},
                {"sender", sender},
                {"origin_server_ts", ts},
                {"content", content}});
}

ParsedEvent reaction(const std::string& id, const std::string& sender, const std::string& target,
                     const std::string& key) {
  return relation(
      id, sender, "m.reaction",
      {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target}, {"key", key}}}});
}

// Carries two bodies, as Matrix edits do: "* second" for clients that don't know edits and
// "second" in `m.new_content`. A test that expects the plain text thereby checks that the new
// content was taken and not the outer body.
ParsedEvent edit(const std::string& id, const std::string& sender, const std::string& target,
                 const std::string& body) {
  return relation(id, sender, "m.room.message",
                  {{"msgtype", "m.text"},
                   {"body", "* " + body},
                   {"m.new_content", {{"msgtype", "m.text"}, {"body", body}}},
                   {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target}}}});
}

// The reply to the root is marked `is_falling_back`, so it is there only for clients without
// threads and must not show up as a reply. The sender is always @bob:s.
ParsedEvent thread_reply(const std::string& id, const std::string& root, const std::string& body,
                         std::uint64_t ts = kDay1) {
  return text(id, "@bob:s", body, ts,
              {{"m.relates_to",
                {{"rel_type", "m.thread"},
                 {"event_id", root},
                 {"is_falling_back", true},
                 {"m.in_reply_to", {{"event_id", root}}}}}});
}

// Initialised by position, so the values must stay in the order of `ItemSelection`'s fields. The
// tests that build a thread's timeline pass false for both flags, and the root's id in third place
// when they want one thread.
ItemSelection main_selection() {
  return {default_event_filter, true, std::nullopt, true};
}

// Leaves out dividers, markers and the timeline start, but keeps local echoes, which are events
// too. The events are copied, so the result may outlive the items; callers rely on this when they
// pass the temporary returned by `build_items`.
std::vector<EventItem> events_of(const std::vector<TimelineItem>& items) {
  std::vector<EventItem> events;
  for (const auto& item : items)
    if (const auto* e = item.event())
      events.push_back(*e);
  return events;
}

// The pointer goes into `items`, so the caller must keep that vector alive and unchanged while
// using it. Null means that no item has the id, or that the first one with it is not an event.
const EventItem* find(const std::vector<TimelineItem>& items, const std::string& id) {
  for (const auto& item : items)
    if (item.id() == id)
      return item.event();
  return nullptr;
}

// Of the three edits, $e2 is ignored because its sender is not the message's, and $e3 wins over
// $e1 by coming later. The message keeps its own JSON as the original, with the winning edit's
// JSON next to it.
TEST(ItemBuilder, EditsApplyTheLatestEditOfTheSenderAndStayHidden) {
  ItemSources sources;
  sources.events = {text("$m", "@ann:s", "first"), edit("$e1", "@ann:s", "$m", "second"),
                    edit("$e2", "@bob:s", "$m", "not bob's to edit"),
                    edit("$e3", "@ann:s", "$m", "third")};
  const auto items = build_items(sources, main_selection());
  const auto events = events_of(items);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].content.body, "third");
  EXPECT_TRUE(events[0].edited);
  EXPECT_EQ(json::parse(*events[0].latest_edit_json).at("event_id"), "$e3");
  EXPECT_EQ(json::parse(*events[0].original_json).at("event_id"), "$m");
}

// Groups stand in the order their key first appeared: 👍 with $r1, then ❤ with $r2. ❤ gets two
// reactions, but $x redacts the one by @dan:s, which leaves @bob:s alone in the group.
TEST(ItemBuilder, ReactionsGroupByKeyInOrderAndRedactedOnesDoNotCount) {
  ItemSources sources;
  sources.events = {text("$m", "@ann:s", "hi"),
                    reaction("$r1", "@ann:s", "$m", "👍"),
                    reaction("$r2", "@bob:s", "$m", "❤"),
                    reaction("$r3", "@bob:s", "$m", "👍"),
                    reaction("$r4", "@cat:s", "$m", "👍"),
                    reaction("$r5", "@dan:s", "$m", "❤"),
                    relation("$x", "@dan:s", "m.room.redaction", {{"redacts", "$r5"}})};
  const auto events = events_of(build_items(sources, main_selection()));
  ASSERT_EQ(events.size(), 1u);
  const std::vector<Reaction> expected = {{"👍", {"@ann:s", "@bob:s", "@cat:s"}}, {"❤", {"@bob:s"}}};
  EXPECT_EQ(events[0].reactions, expected);
}

// Unlike an edit, a redaction applies although its sender is not the target's. The item stays in
// its place and loses its content and reactions, and the redaction is written into the original
// JSON under `unsigned.redacted_because`.
TEST(ItemBuilder, ARedactionLoadedLaterRedactsItsTargetInPlace) {
  ItemSources sources;
  sources.events = {text("$m", "@ann:s", "secret"), reaction("$r", "@bob:s", "$m", "👍"),
                    relation("$x", "@mod:s", "m.room.redaction", {{"redacts", "$m"}})};
  const auto events = events_of(build_items(sources, main_selection()));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].content.kind, ContentKind::redacted);
  EXPECT_TRUE(events[0].reactions.empty());
  const auto original = json::parse(*events[0].original_json);
  EXPECT_EQ(original.at("/unsigned/redacted_because/sender"_json_pointer), "@mod:s");
  EXPECT_EQ(original.at("content"), json::object());
}

TEST(ItemBuilder, DateDividersOpenEachDayAndTheTimelineStartComesFirst) {
  ItemSources sources;
  sources.events = {text("$a", "@ann:s", "a", kDay1), text("$b", "@ann:s", "b", kDay1 + 60000),
                    text("$c", "@ann:s", "c", kDay2)};
  sources.start_reached = true;
  const auto items = build_items(sources, main_selection());
  ASSERT_EQ(items.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<TimelineStart>(items[0].value));
  ASSERT_TRUE(std::holds_alternative<DateDivider>(items[1].value));
  EXPECT_EQ(items[2].id(), "$a");
  EXPECT_EQ(items[3].id(), "$b");
  ASSERT_TRUE(std::holds_alternative<DateDivider>(items[4].value));
  EXPECT_EQ(items[5].id(), "$c");
  // Only bounds are checked, because where a day begins depends on the time zone. The first
  // divider must lie less than 24 hours before `kDay1` or on it, and the second after `kDay1` but
  // no later than `kDay2`.
  const auto first_day = std::get<DateDivider>(items[1].value).timestamp;
  const auto second_day = std::get<DateDivider>(items[4].value).timestamp;
  EXPECT_LE(first_day, kDay1);
  EXPECT_GT(first_day + 24 * 3600 * 1000, kDay1);
  EXPECT_LE(second_day, kDay2);
  EXPECT_GT(second_day, kDay1);
}

// Four messages that change day each time give four dividers, eight items in all. Ids must differ
// within a timeline, so a day's first divider has the plain id and a repeated one adds a slash and
// the id of the item it precedes, here $c and txn:t1.
TEST(ItemBuilder, ADayThatComesBackGetsItsOwnDividerWithAnIdOfItsOwn) {
  // A server clock out of order returns to day one, then an echo queued on day two follows.
  ItemSources sources;
  sources.own_user_id = "@ann:s";
  sources.events = {text("$a", "@ann:s", "a", kDay1), text("$b", "@ann:s", "b", kDay2),
                    text("$c", "@ann:s", "c", kDay1 + 60000)};
  sources.echoes = {{"t1", "!r:s", "m.room.message", R"({"msgtype":"m.text","body":"x"})",
                     static_cast<std::int64_t>(kDay2 + 60000), send_queue::SendState::sending,
                     std::nullopt, std::nullopt, std::nullopt, false}};
  const auto items = build_items(sources, main_selection());
  std::vector<std::string> ids;
  for (const auto& item : items)
    ids.push_back(item.id());
  ASSERT_EQ(ids.size(), 8u);
  // The two day ids are read from the result and checked by their prefix, so the expected list
  // below doesn't depend on how a day is written.
  const std::string day1 = ids[0];
  const std::string day2 = ids[2];
  EXPECT_EQ(day1.rfind("date:", 0), 0u);
  EXPECT_EQ(day2.rfind("date:", 0), 0u);
  EXPECT_EQ(day1.find('/'), std::string::npos);
  EXPECT_EQ(ids, (std::vector<std::string>{day1, "$a", day2, "$b", day1 + "/$c", "$c",
                                           day2 + "/txn:t1", "txn:t1"}));
}

TEST(ItemBuilder, TheReadMarkerFollowsTheLastReadEventOnlyWhileNewerEventsFollow) {
  ItemSources sources;
  sources.events = {text("$a", "@ann:s", "a"), text("$b", "@ann:s", "b"),
                    text("$c", "@ann:s", "c")};
  sources.fully_read = "$b";
  auto items = build_items(sources, main_selection());
  ASSERT_EQ(items.size(), 5u);  // divider, a, b, marker, c
  EXPECT_EQ(items[2].id(), "$b");
  EXPECT_TRUE(std::holds_alternative<ReadMarker>(items[3].value));

  // With the last event read nothing newer follows, so the marker goes away.
  sources.fully_read = "$c";
  items = build_items(sources, main_selection());
  for (const auto& item : items)
    EXPECT_FALSE(std::holds_alternative<ReadMarker>(item.value));
  // A thread's timeline has no read marker.
  sources.fully_read = "$a";
  // $a has newer events after it, so only the selection can be what keeps the marker out.
  items = build_items(sources, {default_event_filter, false, std::nullopt, false});
  for (const auto& item : items)
    EXPECT_FALSE(std::holds_alternative<ReadMarker>(item.value));
}

// Covers the three places a reply's details can come from. $a is among the loaded events, so its
// content is used with the sender's entry in `profiles`; $far has an entry in `replies`, whose
// state is taken over; $old is in neither, so the reply keeps just the id and counts as not
// loaded.
TEST(ItemBuilder, RepliesAreLoadedFromTheTimelineOrWaitForTheirDetails) {
  ItemSources sources;
  const json reply_to_known = {{"m.relates_to", {{"m.in_reply_to", {{"event_id", "$a"}}}}}};
  const json reply_to_unknown = {{"m.relates_to", {{"m.in_reply_to", {{"event_id", "$old"}}}}}};
  const json reply_to_fetched = {{"m.relates_to", {{"m.in_reply_to", {{"event_id", "$far"}}}}}};
  sources.events = {text("$a", "@ann:s", "question"),
                    text("$b", "@bob:s", "answer", kDay1, reply_to_known),
                    text("$c", "@bob:s", "?", kDay1, reply_to_unknown),
                    text("$d", "@bob:s", "!", kDay1, reply_to_fetched)};
  sources.profiles["@ann:s"] = {true, "Ann", "mxc://s/ann"};
  sources.replies["$far"] = {"$far", ReplyDetails::State::loading, std::nullopt};
  const auto items = build_items(sources, main_selection());

  const auto* known = find(items, "$b");
  ASSERT_TRUE(known && known->reply);
  EXPECT_EQ(known->reply->state, ReplyDetails::State::loaded);
  EXPECT_EQ(known->reply->event->sender, "@ann:s");
  EXPECT_EQ(known->reply->event->profile.display_name, "Ann");
  EXPECT_EQ(known->reply->event->content.body, "question");

  const auto* unknown = find(items, "$c");
  ASSERT_TRUE(unknown && unknown->reply);
  EXPECT_EQ(unknown->reply->state, ReplyDetails::State::not_loaded);
  EXPECT_EQ(unknown->reply->event_id, "$old");
  EXPECT_EQ(find(items, "$d")->reply->state, ReplyDetails::State::loading);
}

// The same four events are built twice. The main timeline drops $t1 and $t2 and shows $root with a
// summary of 2 replies, $t2 being the latest; the thread's timeline drops $other and keeps the
// root in front of its replies.
TEST(ItemBuilder, ThreadRepliesStayInTheirThreadAndTheRootSummarisesThem) {
  ItemSources sources;
  sources.events = {text("$root", "@ann:s", "root"), thread_reply("$t1", "$root", "one"),
                    text("$other", "@ann:s", "elsewhere"),
                    thread_reply("$t2", "$root", "two\nmore")};
  const auto main = events_of(build_items(sources, main_selection()));
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[0].id, "$root");
  ASSERT_TRUE(main[0].thread);
  EXPECT_EQ(main[0].thread->replies, 2u);
  ASSERT_TRUE(main[0].thread->latest);
  EXPECT_EQ(main[0].thread->latest->event_id, "$t2");
  EXPECT_EQ(main[0].thread->latest->content.body, "two\nmore");
  EXPECT_EQ(main[1].id, "$other");

  const auto thread =
      events_of(build_items(sources, {default_event_filter, false, "$root", false}));
  ASSERT_EQ(thread.size(), 3u);
  EXPECT_EQ(thread[1].id, "$t1");
  EXPECT_EQ(thread[1].thread_root, "$root");
  // A thread reply's fallback reply is no reply of its own.
  EXPECT_FALSE(thread[1].reply);
}

TEST(ItemBuilder, ABundledThreadSummaryCountsWhenItsRepliesAreNotLoaded) {
  ItemSources sources;
  auto root = text("$root", "@ann:s", "root");
  // The summary is added to a copy of the parsed JSON and parsed again by `event`, as the server
  // would send it under `unsigned`. It holds a count but no latest event, hence the empty `latest`
  // below.
  json with_summary = *root.json;
  with_summary["unsigned"]["m.relations"]["m.thread"] = {{"count", 5}};
  sources.events = {event(with_summary)};
  const auto events = events_of(build_items(sources, main_selection()));
  ASSERT_TRUE(events[0].thread);
  EXPECT_EQ(events[0].thread->replies, 5u);
  EXPECT_FALSE(events[0].thread->latest);
}

// t1 is dropped because its event is loaded, with the same transaction id and event id. t2 failed
// and has no event yet, and t3 was sent but $elsewhere is not loaded, so both stay. Their
// timestamps of 2 and 3 are far older than the remote events', yet they come last: echoes are not
// sorted in by time.
TEST(ItemBuilder, LocalEchoesFollowTheRemoteEventsUntilTheirEventComesBack) {
  ItemSources sources;
  sources.own_user_id = "@ann:s";
  auto came_back = text("$sent", "@ann:s", "back");
  json with_txn = *came_back.json;
  with_txn["unsigned"]["transaction_id"] = "t1";
  sources.events = {text("$a", "@bob:s", "a"), event(with_txn)};
  const std::string content = R"({"msgtype":"m.text","body":"waiting"})";
  sources.echoes = {{"t1", "!r:s", "m.room.message", content, 1, send_queue::SendState::sent,
                     "$sent", std::nullopt, std::nullopt, false},
                    {"t2", "!r:s", "m.room.message", content, 2, send_queue::SendState::failed,
                     std::nullopt, "refused", std::nullopt, true},
                    {"t3", "!r:s", "m.room.message", content, 3, send_queue::SendState::sent,
                     "$elsewhere", std::nullopt, std::nullopt, false}};
  const auto events = events_of(build_items(sources, main_selection()));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].id, "$sent");
  EXPECT_TRUE(events[1].is_own);
  EXPECT_EQ(events[2].id, "txn:t2");
  ASSERT_TRUE(events[2].local);
  EXPECT_EQ(events[2].local->state, send_queue::SendState::failed);
  EXPECT_EQ(events[2].local->error, "refused");
  EXPECT_EQ(events[2].content.body, "waiting");
  EXPECT_EQ(events[3].event_id, "$elsewhere");
}

// The reaction $r is not shown, so the receipt of @bob:s moves back to $a. @cat:s has two receipts
// and is listed once, at $b, the later event, even though that receipt has no timestamp. The
// `m.fully_read` entry is no read receipt, so @dan:s appears nowhere.
TEST(ItemBuilder, ReceiptsSitOnTheLastShownEventAtOrBeforeTheirEvent) {
  ItemSources sources;
  sources.events = {text("$a", "@ann:s", "a"), reaction("$r", "@bob:s", "$a", "👍"),
                    text("$b", "@ann:s", "b")};
  sources.receipts = {{"m.read", "", "@bob:s", "$r", 7},
                      {"m.read", "main", "@cat:s", "$b", std::nullopt},
                      {"m.read", "", "@cat:s", "$a", 5},
                      {"m.fully_read", "", "@dan:s", "$b", 1}};
  const auto events = events_of(build_items(sources, main_selection()));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].receipts, (std::vector<ReadReceipt>{{"@bob:s", 7}}));
  EXPECT_EQ(events[1].receipts, (std::vector<ReadReceipt>{{"@cat:s", std::nullopt}}));
}

TEST(ItemBuilder, PollsCountEachVotersLatestChoiceUntilTheEnd) {
  const json start_content = {{"org.matrix.msc3381.poll.start",
                               {{"question", {{"org.matrix.msc1767.text", "Lunch?"}}},
                                {"kind", "org.matrix.msc3381.poll.disclosed"},
                                {"max_selections", 1},
                                {"answers",
                                 {{{"id", "a"}, {"org.matrix.msc1767.text", "Pizza"}},
                                  {{"id", "b"}, {"org.matrix.msc1767.text", "Soup"}}}}}}};
  // `{answer}` becomes a JSON array with one entry, the form in which a response lists its
  // choices.
  const auto vote = [](const std::string& id, const std::string& sender,
                       const std::string& answer) {
    return relation(id, sender, "org.matrix.msc3381.poll.response",
                    {{"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", "$poll"}}},
                     {"org.matrix.msc3381.poll.response", {{"answers", {answer}}}}});
  };
  ItemSources sources;
  sources.events = {
      relation("$poll", "@ann:s", "org.matrix.msc3381.poll.start", start_content),
      vote("$v1", "@u1:s", "b"),
      vote("$v2", "@u2:s", "a"),
      vote("$v3", "@u1:s", "a"),
      relation("$end", "@ann:s", "org.matrix.msc3381.poll.end",
               {{"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", "$poll"}}}}),
      vote("$late", "@u3:s", "b")};
  const auto events = events_of(build_items(sources, main_selection()));
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(events[0].content.poll);
  const auto& poll = *events[0].content.poll;
  EXPECT_EQ(poll.question, "Lunch?");
  EXPECT_TRUE(poll.ended);
  ASSERT_EQ(poll.answers.size(), 2u);
  // @u1:s changed from b to a, so only a counts, and the vote of @u3:s came after the end event.
  // @u1:s is listed first although @u2:s chose a earlier, so the voters don't stand in the order
  // of their final votes.
  EXPECT_EQ(poll.answers[0].voters, (std::vector<std::string>{"@u1:s", "@u2:s"}));
  EXPECT_TRUE(poll.answers[1].voters.empty());
}

TEST(ItemBuilder, MembershipEventsTellTheirChange) {
  // `sender` is who acts and `key`, the state key, is whose membership changes; equal values mean
  // users acting on themselves. The previous content goes under `unsigned`, and a null one is left
  // out to stand for a first membership.
  const auto member = [](const std::string& sender, const std::string& key, json content,
                         json previous) {
    json e = {{"event_id", "$" + key + sender},
              {"type", "m.room.member"},
              {"sender", sender},
              {"state_key", key},
              {"origin_server_ts", kDay1},
              {"content", content}};
    if (!previous.is_null())
      e["unsigned"]["prev_content"] = previous;
    return event(e);
  };
  struct Case {
    ParsedEvent event;
    ContentKind kind;
    std::optional<std::string> change;
  };
  // The new membership alone doesn't decide the change. "leave" is Kicked when someone else sends
  // it after a join, but InvitationRejected when the user sends it after an invite. A join after a
  // join changes only the profile, so its kind differs and its membership change is "None".
  const std::vector<Case> cases = {
      {member("@a:s", "@a:s", {{"membership", "join"}}, nullptr), ContentKind::membership_change,
       "Joined"},
      {member("@a:s", "@a:s", {{"membership", "join"}}, {{"membership", "invite"}}),
       ContentKind::membership_change, "InvitationAccepted"},
      {member("@m:s", "@a:s", {{"membership", "leave"}}, {{"membership", "join"}}),
       ContentKind::membership_change, "Kicked"},
      {member("@m:s", "@a:s", {{"membership", "ban"}}, {{"membership", "join"}}),
       ContentKind::membership_change, "KickedAndBanned"},
      {member("@a:s", "@a:s", {{"membership", "leave"}}, {{"membership", "invite"}}),
       ContentKind::membership_change, "InvitationRejected"},
      {member("@a:s", "@a:s", {{"membership", "join"}, {"displayname", "A"}},
              {{"membership", "join"}}),
       ContentKind::profile_change, "None"},
  };
  // Each case gets sources of its own, so no earlier membership event can affect it. The event's
  // text is printed on failure to tell which case it was.
  for (const auto& c : cases) {
    ItemSources sources;
    sources.events = {c.event};
    const auto events = events_of(build_items(sources, main_selection()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].content.kind, c.kind) << *c.event.text;
    EXPECT_EQ(events[0].content.membership_change, c.change) << *c.event.text;
  }
}

}  // namespace
}  // namespace halvorsine::sdk::timeline
