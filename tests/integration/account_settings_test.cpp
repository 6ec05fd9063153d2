// The signed-in account's own settings against the run's Synapse, through the core as the page
// drives them: display name, custom status, ignored users, global account data and message
// search. User A is the program's account (synced); user B talks to the server by raw HTTP.

#include <chrono>
#include <string>

#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;

// Wall-clock time, because status expiries are points in real time that are compared across
// processes. The search test also uses it to make a word of its own.
std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// Each setting is checked from two sides: client_call goes through the program, while the server_
// helpers ask the server directly. A value that the client merely remembers but did not write
// would show up as a difference between them.
class AccountSettings : public SyncedClient {
 protected:
  // A's profile and presence as the server holds them, read with A's registration token. The
  // server answers "not found" for a profile without any field.
  json server_profile_of_a() {
    const auto answer = server_.request(
        "GET", build_path("/_matrix/client/v3/profile", {a_.user_id}), a_.access_token);
    EXPECT_TRUE(answer.status == 200u || answer.status == 404u) << answer.body;
    // A 404 becomes an empty object, so callers can use value() and contains() without handling a
    // missing profile separately.
    return answer.status == 200u ? answer.json() : json::object();
  }
  json server_presence_of_a() {
    return as(a_.access_token, "GET",
              build_path("/_matrix/client/v3/presence", {a_.user_id, "status"}));
  }
  json server_account_data(const std::string& type) {
    return as(a_.access_token, "GET",
              build_path("/_matrix/client/v3/user", {a_.user_id, "account_data", type}));
  }

  // A room of B's that A joined.
  std::string shared_room(const json& options = {{"preset", "public_chat"}}) {
    // The default preset lets A join without an invitation. Passing options replaces the default
    // entirely, so a caller has to repeat the preset.
    const std::string room = create_room(b_.access_token, options);
    // A joins by raw HTTP, so the program's client learns of the room only through sync. Tests
    // that use the room in the client must wait for that.
    as(a_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
    return room;
  }

  json own_profile() {
    const auto answer = client_call("ownProfile", args());
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value;
  }
};

TEST_F(AccountSettings, DisplayNameIsTrimmedAndABlankOneRemoved) {
  expect_null(client_call("setDisplayName", args("  Ada Lovelace \n")));
  EXPECT_EQ(server_profile_of_a().value("displayname", ""), "Ada Lovelace");
  EXPECT_EQ(own_profile().at("displayName"), "Ada Lovelace");

  expect_null(client_call("setDisplayName", args(" \t ")));
  // The default for an absent key is null too, so this accepts a server that drops the field as
  // well as one that keeps it as null.
  EXPECT_TRUE(server_profile_of_a().value("displayname", json()).is_null())
      << server_profile_of_a();
  EXPECT_TRUE(own_profile().at("displayName").is_null());
}

TEST_F(AccountSettings, ProfileFieldsAreSetReadByOthersAndDeleted) {
  const auto can = client_call("canSetProfileField", args("m.tz"));
  ASSERT_TRUE(can.ok) << can.value;
  EXPECT_EQ(can.value, true);

  const json card = {{"pronouns", "she/her"}, {"links", {"https://example.org"}}};
  expect_null(client_call("setProfileField", args("m.tz", "Europe/Berlin")));
  expect_null(client_call("setProfileField", args("org.example.card", card)));
  EXPECT_EQ(server_profile_of_a().value("m.tz", ""), "Europe/Berlin");
  // The reader is still client_, but it asks by user id, the way any user's field is read, and
  // must get the nested object back unchanged.
  const auto others_view =
      call("HalvorClient.profileField", args(a_.user_id, "org.example.card"), client_);
  EXPECT_EQ(others_view.value, card);

  // A standard field of the wrong type is refused before anything is sent.
  expect_error(client_call("setProfileField", args("m.tz", 5)), "sdk");
  // The earlier value is still there, so the refused write did not replace or clear it.
  EXPECT_EQ(client_call("profileField", args(a_.user_id, "m.tz")).value, "Europe/Berlin");

  expect_null(client_call("deleteProfileField", args("m.tz")));
  // A deleted field and one that was not set, as for B on the next line, both read as null without
  // an error. Only a malformed user id is an error.
  EXPECT_TRUE(client_call("profileField", args(a_.user_id, "m.tz")).value.is_null());
  EXPECT_TRUE(client_call("profileField", args(b_.user_id, "m.tz")).value.is_null());
  expect_error(client_call("profileField", args("not a user", "m.tz")), "invalidId");
}

// A status lives in two places on the server, the profile field and the presence message, so both
// are read after setting and after clearing.
TEST_F(AccountSettings, CustomStatusIsWrittenAsFieldAndStatusMessageAndAnExpiredOneIsDropped) {
  expect_null(client_call("setCustomStatus", args("  On the ferry  ", nullptr, "unavailable")));
  // The whole object is compared: without an expiry, the stored field has no expires_at key at
  // all, whereas the client's own view below reports expiresAt as null.
  EXPECT_EQ(server_profile_of_a().at("org.halvorsine.status"), json({{"text", "On the ferry"}}));
  EXPECT_EQ(server_presence_of_a().value("status_msg", ""), "On the ferry");
  const json profile = own_profile();
  EXPECT_EQ(profile.at("customStatus"), json({{"text", "On the ferry"}, {"expiresAt", nullptr}}));

  // An expiry is written as a whole number; a passed one hides the status from readers.
  const std::uint64_t later = now_ms() + 3'600'000;
  // Expiry one hour ahead, plus a fraction. A double still holds .75 exactly at this size, so
  // getting `later` back shows the fraction is cut off; rounding to nearest would give later + 1.
  expect_null(client_call("setCustomStatus", args("Back soon", later + 0.75, "online")));
  EXPECT_EQ(server_profile_of_a().at("org.halvorsine.status").at("expires_at"), later);
  EXPECT_EQ(own_profile().at("customStatus").at("expiresAt"), later);
  // One second in the past. The text still reaches the server, so hiding an expired status happens
  // when the profile is read, not when it is written.
  expect_null(client_call("setCustomStatus", args("Gone", now_ms() - 1000.0, "online")));
  EXPECT_EQ(server_profile_of_a().at("org.halvorsine.status").at("text"), "Gone");
  EXPECT_TRUE(own_profile().at("customStatus").is_null());

  // A blank text clears, like clearing does: no field, no status message.
  for (const json& clear :
       {json{{"method", "setCustomStatus"}, {"args", args("   ", 5.0, "online")}},
        json{{"method", "clearCustomStatus"}, {"args", args("online")}}}) {
    // Each round first sets a status again. Without this the second round would find everything
    // already cleared by the first and pass without testing clearCustomStatus.
    expect_null(client_call("setCustomStatus", args("Busy", nullptr, "online")));
    expect_null(client_call(clear["method"], clear["args"]));
    EXPECT_FALSE(server_profile_of_a().contains("org.halvorsine.status")) << clear;
    EXPECT_FALSE(server_presence_of_a().contains("status_msg")) << server_presence_of_a();
  }
}

TEST_F(AccountSettings, IgnoringKeepsEarlierIgnoresHidesTheirNewMessagesAndUnignoringUndoesIt) {
  const std::string room = shared_room();
  // An ignore set elsewhere, which neither change may drop.
  const std::string earlier = server_.register_user().user_id;
  // This PUT replaces the whole list, which is stored as one object. The client must likewise send
  // every entry back when it adds or removes one, or `earlier` would be lost.
  as(a_.access_token, "PUT",
     build_path("/_matrix/client/v3/user", {a_.user_id, "account_data", "m.ignored_user_list"}),
     {{"ignored_users", {{earlier, json::object()}}}});
  Answer timeline;
  // The room is the client's once sync has brought the join.
  wait_until([&] {
    // The answer is stored outside the lambda so that the last one remains for the assertion and
    // its message after the wait.
    timeline = call("HalvorClient.timelineOf", args(room, json{{"type", "main"}}), client_);
    return timeline.ok;
  });
  ASSERT_TRUE(timeline.ok) << timeline.value;
  ASSERT_TRUE(call("RoomTimeline.watch", args(1), timeline.value.at("$handle")).ok);
  // Rebuilds the displayed list from all batches received so far on listener 1, so it reflects the
  // current list and not merely what once passed by. Entries without a body compare as an empty
  // text.
  const auto shows = [&](const std::string& body) {
    for (const auto& entry : apply_batches(driver_.events_for(1)))
      if (entry.at("kind") == "event" && entry.at("content").value("body", "") == body)
        return true;
    return false;
  };
  const auto b_is_ignored = [&] {
    return client_call("userProfile", args(b_.user_id)).value.value("isIgnored", false);
  };

  expect_null(client_call("ignoreUser", args(b_.user_id)));
  EXPECT_EQ(server_account_data("m.ignored_user_list").at("ignored_users"),
            json({{earlier, json::object()}, {b_.user_id, json::object()}}));
  // The server already has the new list here, but the client's own view may lag behind. Sending
  // B's message before the client knows of the ignore could let it through.
  wait_until(b_is_ignored);
  send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "while ignored"}});
  send_message(a_.access_token, room, {{"msgtype", "m.text"}, {"body", "marker"}});
  // A's marker is sent after B's message. Once it shows, B's message has had its turn, so its
  // absence means it was hidden and not just late. This avoids waiting a fixed time.
  wait_until([&] { return shows("marker"); });
  EXPECT_FALSE(shows("while ignored"));

  expect_null(client_call("unignoreUser", args(b_.user_id)));
  EXPECT_EQ(server_account_data("m.ignored_user_list").at("ignored_users"),
            json({{earlier, json::object()}}));
  // Waits for the client to notice the change, for the same reason as above, before B writes
  // again.
  wait_until([&] { return !b_is_ignored(); });
  send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "heard again"}});
  wait_until([&] { return shows("heard again"); });

  // Unignoring someone not listed writes nothing and succeeds; the own user cannot be ignored.
  expect_null(client_call("unignoreUser", args(b_.user_id)));
  expect_error(client_call("ignoreUser", args(a_.user_id)), "sdk",
               "can't ignore the logged-in user");
  expect_error(client_call("ignoreUser", args("not a user")), "invalidId");
  expect_error(client_call("unignoreUser", args("not a user")), "invalidId");
  // Neither the call with nothing to do nor the three refused ones changed the stored list.
  EXPECT_EQ(server_account_data("m.ignored_user_list").at("ignored_users"),
            json({{earlier, json::object()}}));
}

TEST_F(AccountSettings, AccountDataIsWrittenReadBackListedAndStreamedToASecondClient) {
  const std::string type = "org.example.setting";
  expect_null(client_call("accountData", args(type)));
  // The second client signs in to the same account with a store of its own, so what it streams
  // must have come through the server and not from the first client's data.
  const auto second =
      handle_of(call("HalvorClient.loginPassword", args(server_.base_url(), a_.user_id, a_.password,
                                                        "second device", store_config("a2"))));
  start_and_wait_synced(second, 901);
  ASSERT_TRUE(call("HalvorClient.watchAccountData", args(type, 5), second).ok);
  // Parses every item received so far, in order: front() is the first value streamed and back()
  // the latest.
  const auto streamed = [&] {
    std::vector<json> items;
    for (const auto& event : driver_.events_for(5))
      items.push_back(json::parse(event));
    return items;
  };
  // The first item must arrive before anything is written. It is null for a type without data; if
  // the write came first, the stream could start with the written value instead.
  wait_until([&] { return !streamed().empty(); });
  EXPECT_EQ(streamed().front(), nullptr);

  expect_null(client_call("setAccountData", args(type, json{{"theme", "dark"}})));
  EXPECT_EQ(client_call("accountData", args(type)).value, json({{"theme", "dark"}}));
  wait_until([&] { return streamed().back() == json({{"theme", "dark"}}); });
  // An empty object is a stored value, unlike the null read before the first write. The type
  // therefore still has to appear in the list below.
  expect_null(client_call("setAccountData", args(type, json::object())));
  EXPECT_EQ(client_call("accountData", args(type)).value, json::object());
  wait_until([&] { return streamed().back() == json::object(); });

  const auto types = client_call("accountDataTypes", args());
  ASSERT_TRUE(types.ok) << types.value;
  EXPECT_NE(std::find(types.value.begin(), types.value.end(), type), types.value.end())
      << types.value;
  EXPECT_TRUE(std::is_sorted(types.value.begin(), types.value.end())) << types.value;

  // The server judges the content: it takes objects only.
  expect_error(client_call("setAccountData", args(type, json::array({1, 2}))), "matrix");
  // The refused array leaves the last accepted value in place.
  EXPECT_EQ(client_call("accountData", args(type)).value, json::object());
}

TEST_F(AccountSettings, MessageSearchFindsPlainMessagesButNothingInEncryptedOnes) {
  const std::string room = shared_room();
  // The time makes the word unlikely to occur in messages from other tests or earlier runs, so the
  // exact hit counts below hold.
  const std::string word = "zebracrossing" + std::to_string(now_ms());
  const std::string found =
      send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "a " + word + " here"}});
  const std::string secret_room =
      shared_room({{"preset", "public_chat"},
                   {"initial_state",
                    {{{"type", "m.room.encryption"},
                      {"state_key", ""},
                      {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}}}});
  // What an encrypted message is to the server: ciphertext it cannot read or search.
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {secret_room, "send", "m.room.encrypted", "e1"}),
     {{"algorithm", "m.megolm.v1.aes-sha2"},
      {"ciphertext", word},
      {"sender_key", "k"},
      {"session_id", "s"},
      {"device_id", "D"}});

  // A null room searches all of A's rooms, including the encrypted one. Its event carries the word
  // as its ciphertext, so a search over raw event content would return two hits instead of one.
  const auto hits = client_call("searchMessages", args(word, nullptr));
  ASSERT_TRUE(hits.ok) << hits.value;
  ASSERT_EQ(hits.value.size(), 1u) << hits.value;
  EXPECT_EQ(hits.value[0].at("roomId"), room);
  EXPECT_EQ(hits.value[0].at("eventId"), found);
  EXPECT_EQ(hits.value[0].at("sender"), b_.user_id);
  EXPECT_EQ(hits.value[0].at("body"), "a " + word + " here");
  EXPECT_GT(hits.value[0].at("timestamp").get<std::uint64_t>(), 0u);

  EXPECT_EQ(client_call("searchMessages", args(word, room)).value.size(), 1u);
  // Searching the encrypted room succeeds with an empty list; finding nothing is not an error,
  // while a malformed room id is.
  const auto in_encrypted = client_call("searchMessages", args(word, secret_room));
  EXPECT_TRUE(in_encrypted.ok && in_encrypted.value == json::array()) << in_encrypted.value;
  expect_error(client_call("searchMessages", args(word, "not a room")), "invalidId");
}

}  // namespace
}  // namespace halvorsine::integration
