// Room timelines against the run's Synapse, through the core as the page drives them: user A
// reads through the core, user B (raw HTTP) writes.

#include <chrono>
#include <functional>
#include <thread>

#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;

// A linear search that answers the first match, or JSON null when no entry has that body, so
// callers test `is_null()` before reading fields. The kind is tested first because dividers and
// the timeline start need not have a `content`. An event without a body counts as having the body
// "".
json entry_with_body(const json& list, const std::string& body) {
  for (const auto& entry : list)
    if (entry.at("kind") == "event" && entry.at("content").value("body", "") == body)
      return entry;
  return nullptr;
}

// Fixture for the tests below: each test gets two fresh accounts and one room that both are in.
// A's sign-in is left to the test, so that it can first put history into the room.
class Timeline : public TwoUsers {
 protected:
  void SetUp() override {
    // The base must run first: creating and joining the room needs the access tokens of the users
    // it registers.
    TwoUsers::SetUp();
    room_ = create_room();
  }

  // B's public room, which A joined.
  std::string create_room() {
    // The qualified name is needed because the `create_room` of this class hides the one of
    // `TwoUsers`, although their parameters differ.
    const std::string room =
        TwoUsers::create_room(b_.access_token, {{"name", "Talk"}, {"preset", "public_chat"}});
    // A joins before signing in through the core, so the room is already among A's rooms when
    // `start_and_wait_synced` returns and `timelineOf` can find it.
    as(a_.access_token, "POST", test_homeserver::build_path("/_matrix/client/v3/join", {room}));
    return room;
  }

  // Answers the event id that the server gave the message. `send_message` takes a new transaction
  // id for each call, so sending the same content twice makes two events.
  std::string send_as_b(const json& content) {
    return send_message(b_.access_token, room_, content);
  }

  std::string say(const std::string& body) {
    return send_as_b({{"msgtype", "m.text"}, {"body", body}});
  }

  // Signs A in through the core, starts sync and waits for the first full sync.
  std::uint64_t signed_in_a() {
    const auto client = sign_in_a();
    start_and_wait_synced(client);
    return client;
  }

  // `kind` is the focus, such as {"type": "main"}. The checks are EXPECTs, since a method that
  // returns a value cannot use ASSERT; a failed call therefore gives handle 0 and the test runs
  // on. Missing props default to null, which differs from the expected empty object and so fails
  // too.
  std::uint64_t timeline_of(std::uint64_t client, const json& kind) {
    const auto answer = call("HalvorClient.timelineOf", args(room_, kind), client);
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("$class", ""), "RoomTimeline") << answer.value;
    EXPECT_EQ(answer.value.value("props", json()), json::object());
    return answer.value.value("$handle", std::uint64_t{0});
  }

  // Waits until the list of `listener` satisfies `holds`, and answers it.
  json wait_for_list(std::uint64_t listener, const std::function<bool(const json&)>& holds) {
    json list;
    // Each poll replays the listener's batches from the first one, so no state is kept between
    // polls. `holds` may see a list from before the first batch and must cope with an empty one.
    // On a timeout the failure is recorded and the last list built is still answered.
    wait_until([&] {
      list = apply_batches(driver_.events_for(listener));
      return holds(list);
    });
    return list;
  }

  std::string room_;
};

TEST_F(Timeline, WatchStartsWithOneResetAndBsMessageArrivesAsADiff) {
  // Sent before A signs in, so it belongs to the history that the first reset must already carry.
  say("before");
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, {{"type", "main"}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline).ok);
  wait_until([&] { return !driver_.events_for(1).empty(); });
  const auto first = json::parse(driver_.events_for(1).front());
  // The first batch must be one single diff, a reset with the whole list, since a watcher has
  // nothing yet that other diffs could change.
  ASSERT_EQ(first.size(), 1u) << first;
  EXPECT_EQ(first[0].at("op"), "reset");
  EXPECT_FALSE(entry_with_body(first[0].at("values"), "before").is_null()) << first;

  const std::string sent = say("hello from B");
  const json list =
      wait_for_list(1, [](const json& l) { return !entry_with_body(l, "hello from B").is_null(); });
  const json hello = entry_with_body(list, "hello from B");
  EXPECT_EQ(hello.at("eventId"), sent);
  // An event from the server is keyed by its event id; a local echo has a "txn:" key instead, as
  // the next test shows.
  EXPECT_EQ(hello.at("itemKey"), sent);
  EXPECT_EQ(hello.at("sender"), b_.user_id);
  EXPECT_EQ(hello.at("isOwn"), false);
  EXPECT_EQ(hello.at("sendState"), nullptr);
  const auto events = driver_.events_for(1);
  // Starts at 1 to pass over the opening reset. Any later reset would mean that the list was sent
  // anew rather than changed by a diff.
  for (std::size_t i = 1; i < events.size(); ++i)
    for (const auto& diff : json::parse(events[i]))
      EXPECT_NE(diff.at("op"), "reset") << events[i];

  // A second watch starts with its own reset; `timeline` gives the same entries.
  const auto same = call("HalvorClient.timeline", args(room_), client);
  ASSERT_TRUE(same.ok) << same.value;
  ASSERT_TRUE(call("RoomTimeline.watch", args(2), same.value.at("$handle")).ok);
  const json other =
      wait_for_list(2, [](const json& l) { return !entry_with_body(l, "hello from B").is_null(); });
  EXPECT_EQ(message_bodies(other), message_bodies(list));
  // The main timeline is live, so there is nothing newer to load and the end is reported as
  // reached.
  EXPECT_EQ(call("RoomTimeline.paginateForward", args(10), timeline).value, true);
}

TEST_F(Timeline, AsOwnMessageShowsAsSendingUnderItsTransactionThenAsSent) {
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, {{"type", "main"}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline).ok);
  wait_until([&] { return !driver_.events_for(1).empty(); });
  ASSERT_TRUE(call("RoomTimeline.sendText", args("from A", nullptr), timeline).ok);

  // The echo has a null event id, so waiting for a string waits until the message has its id from
  // the server.
  const json list = wait_for_list(1, [](const json& l) {
    const json own = entry_with_body(l, "from A");
    return !own.is_null() && own.at("eventId").is_string();
  });
  // Every list the batches built on the way: the first one that shows the message shows the
  // local echo.
  json echo;
  const auto batches = driver_.events_for(1);
  // Replays the first batch, then the first two, and so on, because the final list no longer shows
  // the echo. If the second batch brings the message, the loop stops at n = 2 and `echo` holds the
  // entry as it first appeared.
  for (std::size_t n = 1; n <= batches.size() && echo.is_null(); ++n)
    echo = entry_with_body(
        apply_batches(std::vector<std::string>(batches.begin(), batches.begin() + n)), "from A");
  ASSERT_FALSE(echo.is_null());
  EXPECT_EQ(echo.at("sendState"), "sending") << echo;
  EXPECT_TRUE(echo.at("itemKey").get<std::string>().starts_with("txn:")) << echo;
  EXPECT_EQ(echo.at("eventId"), nullptr) << echo;
  EXPECT_EQ(echo.at("isOwn"), true) << echo;

  const json sent = entry_with_body(list, "from A");
  const std::string event_id = sent.at("eventId");
  EXPECT_EQ(sent.at("itemKey"), event_id) << sent;
  // Both are accepted because the entry may still be the sent echo or already the event that came
  // back from the server, whose send state is null.
  EXPECT_TRUE(sent.at("sendState") == "sent" || sent.at("sendState").is_null()) << sent;
  // Reads the event as B straight from the server, which shows that the message left A's client
  // and did not just change A's own list.
  const auto seen_by_b = server_.request(
      "GET", test_homeserver::build_path("/_matrix/client/v3/rooms", {room_, "event", event_id}),
      b_.access_token);
  EXPECT_EQ(seen_by_b.status, 200u) << seen_by_b.body;
  EXPECT_EQ(seen_by_b.json().at("content").at("body"), "from A") << seen_by_b.body;
}

TEST_F(Timeline, PaginateBackWalksTheHistoryUntilTheStart) {
  for (int i = 0; i < 100; ++i)
    say("seed " + std::to_string(i));
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, {{"type", "main"}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline).ok);
  wait_until([&] { return !driver_.events_for(1).empty(); });

  bool reached = false;
  // The bound keeps the loop finite if the start is never reported. Forty steps of 20 ask for up
  // to 800 events, far more than the 100 messages and the room's few state events.
  for (int step = 0; step < 40 && !reached; ++step) {
    const auto answer = call("RoomTimeline.paginateBack", args(20), timeline);
    ASSERT_TRUE(answer.ok) << answer.value;
    reached = answer.value.get<bool>();
  }
  ASSERT_TRUE(reached);
  // `paginateBack` answers only whether the start is reached; the entries come through the watch,
  // so the list has to be waited for separately.
  const json list = wait_for_list(
      1, [](const json& l) { return !l.empty() && l.front().at("kind") == "timelineStart"; });
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i)
    expected.push_back("seed " + std::to_string(i));
  // Comparing the whole sequence catches gaps, duplicates and wrong order between pages.
  EXPECT_EQ(message_bodies(list), expected);
  // The room's first events are its creation and B's join.
  bool has_create = false;
  for (const auto& entry : list)
    if (entry.at("kind") == "event" &&
        entry.at("content").value("eventType", "") == "m.room.create")
      has_create = true;
  EXPECT_TRUE(has_create);
  // Asking again changes nothing and still answers that the start is reached.
  EXPECT_EQ(call("RoomTimeline.paginateBack", args(20), timeline).value, true);
}

TEST_F(Timeline, AnEventFocusShowsTheEventWithItsContext) {
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i)
    ids.push_back(say("m" + std::to_string(i)));
  const auto client = signed_in_a();
  // The focus is "m5", in the middle of the ten messages, so context is expected on both sides of
  // it.
  const auto timeline = timeline_of(client, {{"type", "event"}, {"eventId", ids[5]}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline).ok);
  const json list = wait_for_list(1, [](const json& l) { return !l.empty(); });
  const auto shown = message_bodies(list);
  for (const char* body : {"m0", "m4", "m5", "m6", "m9"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), body), shown.end()) << body;
  // The context already holds "m9", the newest message, so going forward has nothing left to load.
  EXPECT_EQ(call("RoomTimeline.paginateForward", args(10), timeline).value, true);
  EXPECT_EQ(call("RoomTimeline.paginateBack", args(50), timeline).ok, true);

  // A focused event that does not exist cannot be built.
  const auto missing =
      call("HalvorClient.timelineOf",
           args(room_, json{{"type", "event"}, {"eventId", "$missing:" + server_.server_name()}}),
           client);
  // The id is well formed but names no event, so the failure comes as "sdk" and not as the
  // "invalidId" of a malformed id.
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value.value("code", ""), "sdk") << missing.value;
}

TEST_F(Timeline, AThreadFocusShowsOnlyTheThread) {
  const std::string root = say("thread root");
  say("unrelated");
  send_as_b({{"msgtype", "m.text"},
             {"body", "in thread"},
             {"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", root}}}});
  const auto client = signed_in_a();

  const auto thread = timeline_of(client, {{"type", "thread"}, {"rootEventId", root}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), thread).ok);
  // Two messages are the root and its one reply so far; the exact comparison that follows fails if
  // "unrelated" slipped in.
  const json list = wait_for_list(1, [](const json& l) { return message_bodies(l).size() >= 2; });
  EXPECT_EQ(message_bodies(list), (std::vector<std::string>{"thread root", "in thread"}));
  EXPECT_EQ(entry_with_body(list, "in thread").at("threadRoot"), root);
  EXPECT_EQ(call("RoomTimeline.paginateForward", args(10), thread).value,
            error("sdk", "Pagination type not supported in this focus mode"));

  // The main timeline leaves the reply to its thread; the root summarises it.
  const auto main = timeline_of(client, {{"type", "main"}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(2), main).ok);
  // Waiting for "unrelated" makes sure the main list is filled; on a list still empty, the absence
  // of "in thread" would prove nothing.
  const json main_list =
      wait_for_list(2, [](const json& l) { return !entry_with_body(l, "unrelated").is_null(); });
  EXPECT_TRUE(entry_with_body(main_list, "in thread").is_null());
  // Must be checked before the later reply is sent, which would raise the count.
  EXPECT_EQ(entry_with_body(main_list, "thread root").at("/thread/replies"_json_pointer), 1);

  // A reply sent later reaches the open thread.
  send_as_b({{"msgtype", "m.text"},
             {"body", "later in thread"},
             {"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", root}}}});
  wait_for_list(1, [](const json& l) { return !entry_with_body(l, "later in thread").is_null(); });
}

TEST_F(Timeline, RepliesLoadTheirDetailsOnRequest) {
  std::vector<std::string> ids;
  const std::string old = say("long ago");
  // The fillers push "long ago" out of the newest messages that the timeline starts with, so the
  // reply's target is not loaded and its details are "unavailable".
  for (int i = 0; i < 60; ++i)
    say("filler " + std::to_string(i));
  const std::string reply = send_as_b({{"msgtype", "m.text"},
                                       {"body", "replying"},
                                       {"m.relates_to", {{"m.in_reply_to", {{"event_id", old}}}}}});
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, {{"type", "main"}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline).ok);
  json list =
      wait_for_list(1, [](const json& l) { return !entry_with_body(l, "replying").is_null(); });
  EXPECT_EQ(entry_with_body(list, "replying").at("inReplyTo"),
            json({{"state", "unavailable"}, {"eventId", old}}));

  // The call itself answers null; the loaded details arrive as a change of the reply's entry on
  // the watch.
  EXPECT_EQ(call("RoomTimeline.loadReplyDetails", args(reply), timeline).value, nullptr);
  list = wait_for_list(1, [](const json& l) {
    // `at` would throw on a missing entry, but the reply was already seen in this list.
    return entry_with_body(l, "replying").at("inReplyTo").value("state", "") == "ready";
  });
  const json ready = entry_with_body(list, "replying").at("inReplyTo");
  EXPECT_EQ(ready.at("summary"), "long ago");
  EXPECT_EQ(ready.at("sender"), b_.user_id);

  // Ids that name no item, and item keys of local echoes, are refused.
  EXPECT_EQ(call("RoomTimeline.loadReplyDetails", args("$nothere:s"), timeline).value,
            error("sdk", "Event not found in timeline: $nothere:s"));
  // "txn:abc" is no event id, so it is refused as invalid before any lookup, unlike "$nothere:s"
  // above.
  EXPECT_EQ(
      call("RoomTimeline.loadReplyDetails", args("txn:abc"), timeline).value.value("code", ""),
      "invalidId");
}

TEST_F(Timeline, APinnedFocusListsThePinnedEvents) {
  const std::string pinned = say("pin me");
  say("not pinned");
  // B created the room and so may set its state. The pinned ids are an array, here with one id,
  // under the empty state key.
  const auto pinning =
      server_.request("PUT",
                      test_homeserver::build_path("/_matrix/client/v3/rooms",
                                                  {room_, "state", "m.room.pinned_events", ""}),
                      b_.access_token, {{"pinned", {pinned}}});
  ASSERT_EQ(pinning.status, 200u) << pinning.body;
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, {{"type", "pinned"}});
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline).ok);
  const json list = wait_for_list(1, [](const json& l) { return !message_bodies(l).empty(); });
  // The exact list also shows that "not pinned" stays out.
  EXPECT_EQ(message_bodies(list), std::vector<std::string>{"pin me"});
  for (const char* method : {"RoomTimeline.paginateBack", "RoomTimeline.paginateForward"})
    EXPECT_EQ(call(method, args(5), timeline).value,
              error("sdk", "Pagination type not supported in this focus mode"))
        << method;
}

TEST_F(Timeline, BadRoomsKindsAndFocusesAreRefused) {
  const auto client = signed_in_a();
  const std::string unknown = "!unknown:" + server_.server_name();
  // Both the room and the event id are bad here; the answer "unknownRoom" shows that the room is
  // looked up before the focus is parsed.
  EXPECT_EQ(call("HalvorClient.timelineOf",
                 args(unknown, json{{"type", "event"}, {"eventId", "bad"}}), client)
                .value.value("code", ""),
            "unknownRoom");
  EXPECT_EQ(call("HalvorClient.timelineOf",
                 args(room_, json{{"type", "thread"}, {"rootEventId", "bad"}}), client)
                .value.value("code", ""),
            "invalidId");
  // This text is no room id at all, hence "invalidId", whereas the well-formed but unknown id
  // above gives "unknownRoom".
  EXPECT_EQ(call("HalvorClient.timeline", args("not a room"), client).value.value("code", ""),
            "invalidId");
  // 65536 is one more than the largest u16, 65535, so the call fails while its arguments are read.
  // The message counts arguments from 1.
  EXPECT_EQ(call("RoomTimeline.paginateBack", args(65536), timeline_of(client, {{"type", "main"}}))
                .value.value("message", ""),
            "invalid argument 1: invalid value: integer `65536`, expected u16");
}

}  // namespace
}  // namespace halvorsine::integration
