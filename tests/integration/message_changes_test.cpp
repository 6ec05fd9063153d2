// Changing messages that are already on a timeline, against the run's Synapse, through the core
// as the page drives it: edits, redactions, reactions, and pins. User B talks by raw HTTP.

#include <functional>

#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;

// Answers a copy of the first event entry with this body, or a null json when there is none, so
// callers test `is_null()` before they read it. Entries whose content has no body count as an
// empty one instead of throwing.
json entry_with_body(const json& list, const std::string& body) {
  for (const auto& entry : list)
    if (entry.at("kind") == "event" && entry.at("content").value("body", "") == body)
      return entry;
  return nullptr;
}

// Same contract as entry_with_body, but by event id. An entry whose `eventId` is missing or null
// compares unequal to the string, so a message the server has not accepted yet is passed over.
json entry_with_id(const json& list, const std::string& event_id) {
  for (const auto& entry : list)
    if (entry.at("kind") == "event" && entry.value("eventId", json()) == event_id)
      return entry;
  return nullptr;
}

// The tests act as A through the core and then look from two sides: at A's list, rebuilt from the
// listener's batches, and at the server, read over HTTP. Both sides settle in their own time, so
// most checks sit behind a wait.
class MessageChanges : public SyncedClient {
 protected:
  // A room that `owner` created and the other user joined.
  std::string shared_room(const std::string& owner_token, const std::string& guest_token) {
    // Who creates the room matters: the creator has the power to change its state, while a guest
    // joins with the default level. The preset lets the guest join without an invite.
    const auto room = create_room(owner_token, {{"preset", "public_chat"}, {"name", "changes"}});
    as(guest_token, "POST", build_path("/_matrix/client/v3/join", {room}));
    return room;
  }

  // A's main timeline of the room, watched on `listener`, once the room is synced.
  std::uint64_t watched_timeline(const std::string& room, std::uint64_t listener) {
    // Declared outside the lambda because the wait only learns true or false. The answer of the
    // successful try, with its handle, is still needed afterwards.
    Answer opened;
    wait_until([&] {
      opened = client_call("timeline", args(room));
      return opened.ok;
    });
    const auto timeline = opened.value.value("$handle", std::uint64_t{0});
    EXPECT_TRUE(call("RoomTimeline.watch", args(listener), timeline).ok);
    return timeline;
  }

  // Waits until `holds` accepts the list and returns that list. Each try replays the batches from
  // an empty array, so no diff is applied twice. The predicate must cope with early states, such
  // as an empty list.
  json wait_for_list(std::uint64_t listener, const std::function<bool(const json&)>& holds) {
    json list;
    wait_until([&] {
      list = apply_batches(driver_.events_for(listener));
      return holds(list);
    });
    return list;
  }

  // A's own text, sent through the timeline and waited for until the server accepted it.
  std::string send_own(std::uint64_t timeline, std::uint64_t listener, const std::string& body) {
    expect_null(call("RoomTimeline.sendText", args(body, nullptr), timeline));
    // The entry can show up before the server has given it an id, so finding the body is not
    // enough; `eventId` must have become a string. The body has to be unique on the timeline,
    // since the lookup takes the first match.
    const json list = wait_for_list(listener, [&](const json& l) {
      const json own = entry_with_body(l, body);
      return !own.is_null() && own.at("eventId").is_string();
    });
    return entry_with_body(list, body).at("eventId");
  }

  // The event as the server holds it now. After a redaction its `unsigned` part carries
  // `redacted_because`, which the tests read to see that the redaction arrived.
  json server_event(const std::string& room, const std::string& event_id) {
    return as(b_.access_token, "GET",
              build_path("/_matrix/client/v3/rooms", {room, "event", event_id}));
  }

  json pinned_on_server(const std::string& room) {
    const auto response = server_.request(
        "GET", build_path("/_matrix/client/v3/rooms", {room, "state", "m.room.pinned_events", ""}),
        a_.access_token);
    // The server answers 404 while the room has no pinned-events state, which here counts as an
    // empty list. State without a `pinned` field gives null instead, so it does not pass for an
    // empty list.
    if (response.status == 404)
      return json::array();
    return response.json().value("pinned", json());
  }

  // How many pinned-events state events the room has had.
  std::size_t pin_events(const std::string& room) {
    // Counts within the one page that newest_events fetches, so it holds for rooms with at most
    // 100 events.
    std::size_t count = 0;
    for (const auto& event : newest_events(room))
      if (event.value("type", "") == "m.room.pinned_events")
        ++count;
    return count;
  }

  // The room's latest events as B reads them, newest first.
  json newest_events(const std::string& room) {
    // `dir=b` reads backwards from the latest event, so index 0 is the newest. Older events past
    // the limit are not fetched.
    return as(b_.access_token, "GET",
              build_path("/_matrix/client/v3/rooms", {room, "messages"}) + "?dir=b&limit=100")
        .at("chunk");
  }
};

TEST_F(MessageChanges, AnEditReachesTheServerAsAReplacementAndShowsOnTheEntry) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto timeline = watched_timeline(room, 1);
  const auto sent = send_own(timeline, 1, "first draft");

  expect_null(call("RoomTimeline.editText", args(sent, "hello"), timeline));
  const json list = wait_for_list(1, [&](const json& l) {
    // Looked up by the id of the original message: the edit changes the body but leaves the entry
    // and its id in place.
    const json edited = entry_with_id(l, sent);
    return !edited.is_null() && edited.at("content").value("body", "") == "hello";
  });
  EXPECT_EQ(entry_with_id(list, sent).at("edited"), true);
  EXPECT_TRUE(entry_with_body(list, "* hello").is_null()) << "the edit is no entry of its own";

  // The replacement as B reads it: the fallback body, and no HTML for plain text.
  json replacement;
  // The loop does not stop at the first match, so the oldest replacement would win. At this point
  // there has been a single edit, so there is one candidate.
  wait_until([&] {
    for (const auto& event : newest_events(room))
      if (event.at("content").contains("m.new_content"))
        replacement = event.at("content");
    return !replacement.is_null();
  });
  EXPECT_EQ(replacement.at("body"), "* hello");
  EXPECT_FALSE(replacement.contains("formatted_body"));
  // Compared as a whole object, so an extra field such as `format` would fail the test too.
  EXPECT_EQ(replacement.at("m.new_content"), json({{"msgtype", "m.text"}, {"body", "hello"}}));
  EXPECT_EQ(replacement.at("m.relates_to"), json({{"rel_type", "m.replace"}, {"event_id", sent}}));

  // Markdown in the new text gives HTML in the new content.
  expect_null(call("RoomTimeline.editText", args(sent, "**bold**"), timeline));
  // The fallback body is the new text behind "* ", so "**bold**" is found as "* **bold**" and the
  // earlier "* hello" is skipped. Once the event is found, its format decides the result of the
  // try.
  wait_until([&] {
    for (const auto& event : newest_events(room)) {
      const auto& content = event.at("content");
      if (content.value("body", "") == "* **bold**")
        return content.at("m.new_content").value("format", "") == "org.matrix.custom.html";
    }
    return false;
  });
}

TEST_F(MessageChanges, RefusesEditsOfOthersMessagesAndKeysItCannotFind) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto from_b = send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "b"}});
  const auto timeline = watched_timeline(room, 1);
  // B's message must be on A's timeline before the edit is tried; otherwise the refusal could be
  // about a missing event and not about its author.
  wait_for_list(1, [&](const json& l) { return !entry_with_id(l, from_b).is_null(); });

  expect_error(call("RoomTimeline.editText", args(from_b, "mine now"), timeline), "sdk",
               "You're not the author of the event you'd like to edit.");
  // The `txn:` prefix marks a local key and is stripped before the lookup: "txn:nothing" is
  // reported as item id "nothing".
  expect_error(call("RoomTimeline.redact", args("txn:nothing", nullptr), timeline), "sdk",
               "Event to redact wasn't found for item id nothing");
  expect_error(call("RoomTimeline.editText", args("$missing:hs", "x"), timeline), "sdk",
               "Event not found in timeline: $missing:hs");
  // A key that is neither an event id nor a `txn:` key is turned down as an invalid id, with a
  // different error kind from a well-formed key that matches nothing.
  const auto not_a_key = call("RoomTimeline.toggleReaction", args("no key", "x"), timeline);
  expect_error(not_a_key, "invalidId");
}

TEST_F(MessageChanges, AReactionIsAddedAndTakenBackAndShowsAtOnce) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto from_b = send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "b"}});
  const auto timeline = watched_timeline(room, 1);
  wait_for_list(1, [&](const json& l) { return !entry_with_id(l, from_b).is_null(); });

  expect_null(call("RoomTimeline.toggleReaction", args(from_b, "👍"), timeline));
  // The entry itself must exist before its reactions are read, because `at` on a null json throws.
  const json reacted = wait_for_list(1, [&](const json& l) {
    const json entry = entry_with_id(l, from_b);
    return !entry.is_null() && entry.at("reactions").size() == 1;
  });
  const json reaction = entry_with_id(reacted, from_b).at("reactions")[0];
  EXPECT_EQ(reaction.at("key"), "👍");
  EXPECT_EQ(reaction.at("mine"), true);
  for (const auto& entry : reacted)
    EXPECT_FALSE(entry.value("itemKey", "").starts_with("txn:"))
        << "no entry of its own: " << entry;

  // Once the server has the reaction, the second toggle redacts it.
  std::string reaction_id;
  // An empty chunk means the reaction has not arrived yet. Its event id is kept for the end of the
  // test, where that event must turn out redacted.
  wait_until([&] {
    const auto relations =
        as(b_.access_token, "GET",
           build_path("/_matrix/client/v1/rooms", {room, "relations", from_b, "m.annotation"}));
    if (relations.at("chunk").empty())
      return false;
    reaction_id = relations.at("chunk")[0].at("event_id");
    return true;
  });
  wait_for_list(1, [&](const json& l) {
    for (const auto& entry : l)
      if (entry.value("itemKey", "").starts_with("txn:"))
        return false;
    return true;
  });
  expect_null(call("RoomTimeline.toggleReaction", args(from_b, "👍"), timeline));
  // The same call with the same key now takes the reaction away. The list can show this before the
  // server has it, hence the separate wait on the reaction event below.
  wait_for_list(1, [&](const json& l) {
    const json entry = entry_with_id(l, from_b);
    return !entry.is_null() && entry.at("reactions").empty();
  });
  wait_until(
      [&] { return server_event(room, reaction_id).at("unsigned").contains("redacted_because"); });
}

TEST_F(MessageChanges, ARedactionKeepsItsReasonAndAnEmptyReasonIsAReasonToo) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto timeline = watched_timeline(room, 1);
  const auto with_reason = send_own(timeline, 1, "one");
  const auto without = send_own(timeline, 1, "two");

  // The two calls differ only in the reason: an empty string here, null in the next one. The first
  // must reach the server as a `reason` field, the second must leave the field out.
  expect_null(call("RoomTimeline.redact", args(with_reason, ""), timeline));
  expect_null(call("RoomTimeline.redact", args(without, nullptr), timeline));
  wait_for_list(1, [&](const json& l) {
    const json a = entry_with_id(l, with_reason);
    const json b = entry_with_id(l, without);
    return !a.is_null() && !b.is_null() && a.at("content").at("type") == "redacted" &&
           b.at("content").at("type") == "redacted";
  });
  json because;
  wait_until([&] {
    because = server_event(room, with_reason).at("unsigned").value("redacted_because", json());
    return !because.is_null();
  });
  // The default is null, not "", so a missing reason would fail here and is not mistaken for an
  // empty one.
  EXPECT_EQ(because.at("content").value("reason", json()), "");
  json plain;
  wait_until([&] {
    plain = server_event(room, without).at("unsigned").value("redacted_because", json());
    return !plain.is_null();
  });
  EXPECT_FALSE(plain.at("content").contains("reason"));
}

TEST_F(MessageChanges, AQueuedMessageIsEditedOrDroppedInPlaceAndNothingElseIsSent) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  // A second sign-in of A, through a proxy that can take the server away.
  sdk::sync::testing::LoopbackProxy proxy(server_.state().port);
  // The base URL is the proxy's port, so this client loses the server when the proxy goes down,
  // while the test's own HTTP requests do not pass through it.
  const auto client = handle_of(call("HalvorClient.loginPassword",
                                     args("http://127.0.0.1:" + std::to_string(proxy.port()),
                                          a_.user_id, a_.password, "queued", store_config("q"))));
  start_and_wait_synced(client, 901);
  Answer opened;
  // Does the work of watched_timeline by hand, because that helper opens the timeline on the
  // fixture's client and this one belongs to the second sign-in.
  wait_until([&] {
    opened = call("HalvorClient.timeline", args(room), client);
    return opened.ok;
  });
  const auto timeline = opened.value.value("$handle", std::uint64_t{0});
  ASSERT_TRUE(call("RoomTimeline.watch", args(5), timeline).ok);

  // Goes down after the timeline is open and watched, which needs a synced room, and before the
  // sends, so that both messages stay queued.
  proxy.go_down();
  expect_null(call("RoomTimeline.sendText", args("typo", nullptr), timeline));
  expect_null(call("RoomTimeline.sendText", args("drop me", nullptr), timeline));
  const json queued = wait_for_list(5, [](const json& l) {
    return !entry_with_body(l, "typo").is_null() && !entry_with_body(l, "drop me").is_null();
  });
  // With no event id yet, a queued message is addressed by its `txn:` item key. The edit and the
  // redaction below use these keys.
  const std::string typo = entry_with_body(queued, "typo").at("itemKey");
  const std::string dropped = entry_with_body(queued, "drop me").at("itemKey");
  ASSERT_TRUE(typo.starts_with("txn:")) << typo;

  // A try of the queue may be under way for a moment; the change lands between tries.
  wait_until([&] { return call("RoomTimeline.editText", args(typo, "fixed"), timeline).ok; });
  wait_until([&] { return call("RoomTimeline.redact", args(dropped, nullptr), timeline).ok; });
  const json changed = wait_for_list(5, [&](const json& l) {
    return !entry_with_body(l, "fixed").is_null() && entry_with_body(l, "drop me").is_null();
  });
  // The same key before and after shows that the queued message itself was changed, not replaced
  // by a new one.
  EXPECT_EQ(entry_with_body(changed, "fixed").at("itemKey"), typo);

  proxy.come_back();
  // The queue sends in order: once this one is there, everything queued before it is too.
  expect_null(call("RoomTimeline.sendText", args("after", nullptr), timeline));
  std::vector<std::string> bodies;
  wait_until([&] {
    // Each try starts afresh; without this the bodies of earlier tries would pile up and break the
    // exact comparison below.
    bodies.clear();
    for (const auto& event : newest_events(room))
      if (event.value("type", "") == "m.room.message")
        bodies.push_back(event.at("content").value("body", ""));
    return !bodies.empty() && bodies.front() == "after";
  });
  // Newest first. "typo" and "drop me" are absent, and so is "* fixed", which a separate
  // replacement event would have added: the edit went into the queued message before it was sent.
  EXPECT_EQ(bodies, (std::vector<std::string>{"after", "fixed"}));
}

// A creates the room here, since pinning changes room state and needs the creator's power level.
TEST_F(MessageChanges, PinsAreAddedInOrderAndOnlyAChangeSendsState) {
  const auto room = shared_room(a_.access_token, b_.access_token);
  const auto one = send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "1"}});
  const auto two = send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "2"}});
  const auto timeline = watched_timeline(room, 1);

  expect_null(call("RoomTimeline.pin", args(one), timeline));
  expect_null(call("RoomTimeline.pin", args(two), timeline));
  // Read once without waiting, so this also expects that a pin is answered after the server has
  // taken the state. The order is the order of pinning.
  EXPECT_EQ(pinned_on_server(room), json({one, two}));
  expect_null(call("RoomTimeline.pin", args(one), timeline));
  expect_null(call("RoomTimeline.unpin", args("$never:pinned"), timeline));
  // Two pins made two state events. Pinning `one` again and unpinning an id that was not pinned
  // both succeed without sending state, so the count stays at 2.
  EXPECT_EQ(pin_events(room), 2u);
  expect_null(call("RoomTimeline.unpin", args(one), timeline));
  EXPECT_EQ(pinned_on_server(room), json({two}));

  expect_error(call("RoomTimeline.pin", args("not an id"), timeline), "invalidId");
  expect_error(call("RoomTimeline.pin", args(nullptr), timeline), "sdk");
}

TEST_F(MessageChanges, APinWithoutThePowerLevelIsTheServersRefusal) {
  // B creates the room, so A is a guest without the level for state events, and the server refuses
  // the pin.
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto one = send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "1"}});
  const auto timeline = watched_timeline(room, 1);
  const auto refused = call("RoomTimeline.pin", args(one), timeline);
  expect_error(refused, "matrix");
  EXPECT_EQ(refused.value.value("errcode", ""), "M_FORBIDDEN");
  // The refused pin left no state behind: the 404 for it reads as an empty array.
  EXPECT_EQ(pinned_on_server(room), json::array());
}

}  // namespace
}  // namespace halvorsine::integration
