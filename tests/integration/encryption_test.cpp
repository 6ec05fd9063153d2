// End-to-end encryption against the run's Synapse, through the core as the page drives it: two
// clients of ours (A, and B with a second device signed in later) in an encrypted room, and a
// client that is restored over its store; and a client that is not ours, talking to A.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sdk/store/account_store.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/child_process.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::build_path;

// The entry whose content is a text (or anything else) with this body; null when none is.
json entry_with_body(const json& list, const std::string& body) {
  for (const auto& entry : list)
    if (entry.at("kind") == "event" && entry.at("content").value("body", "") == body)
      return entry;
  return nullptr;
}

// The independent client (tests/integration/independent_client) as a child process.
using IndependentClient = ChildProcess;

class Encryption : public TwoUsers {
 protected:
  // A private room of A's, encrypted from its creation, with `invited` invited.
  std::string create_encrypted_room_for(const std::string& invited) {
    const json encryption = {{"type", "m.room.encryption"},
                             {"state_key", ""},
                             {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
    return create_room(
        a_.access_token,
        {{"preset", "private_chat"}, {"invite", {invited}}, {"initial_state", {encryption}}});
  }

  // The same, which B joined.
  std::string create_encrypted_room() {
    const std::string room = create_encrypted_room_for(b_.user_id);
    as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
    return room;
  }

  std::uint64_t sign_in(const test_homeserver::RegisteredUser& user, const std::string& store,
                        std::uint64_t load_listener, const json& passphrase = nullptr) {
    return sign_in_with(user, store_config(store, passphrase), load_listener);
  }

  std::uint64_t sign_in_with(const test_homeserver::RegisteredUser& user, const json& config,
                             std::uint64_t load_listener) {
    const auto client =
        handle_of(call("HalvorClient.loginPassword",
                       args(server_.base_url(), user.user_id, user.password,
                            "Halvorsine " + config.at("location").get<std::string>(), config)));
    start_and_wait_synced(client, load_listener);
    return client;
  }

  // A timeline of `room` with another focus (thread, event), watched on `listener`.
  std::uint64_t watched_timeline_of(std::uint64_t client, const std::string& room, const json& kind,
                                    std::uint64_t listener) {
    const auto answer = call("HalvorClient.timelineOf", args(room, kind), client);
    EXPECT_TRUE(answer.ok) << answer.value;
    const auto timeline = answer.value.value("$handle", std::uint64_t{0});
    EXPECT_TRUE(call("RoomTimeline.watch", args(listener), timeline).ok);
    return timeline;
  }

  // Waits until the timeline of `listener` holds the event `event_id`; answers its entry.
  json wait_for_event(std::uint64_t listener, const std::string& event_id,
                      const std::function<bool(const json&)>& holds = {}) {
    json found;
    wait_until([&] {
      found = nullptr;
      for (const auto& entry : apply_batches(driver_.events_for(listener)))
        if (entry.value("eventId", json()) == event_id)
          found = entry;
      return !found.is_null() && (!holds || holds(found));
    });
    return found;
  }

  // Copies the store `from` once its client has let go of it (the store then opens here, and
  // no file of it is still being closed).
  void copy_released_store(const std::string& from, const std::string& to) {
    ASSERT_TRUE(poll_until(
        [&] {
          return sdk::store::AccountStore::open({data_directory(), from, std::nullopt}).has_value();
        },
        30s));
    bool copied = false;
    poll_until(
        [&] {
          std::error_code failed;
          std::filesystem::remove_all(data_directory() / to, failed);
          std::filesystem::copy(data_directory() / from, data_directory() / to,
                                std::filesystem::copy_options::recursive, failed);
          copied = !failed;
          return copied;
        },
        30s);
    ASSERT_TRUE(copied);
  }

  static json undecryptable(const std::string& reason) {
    return {{"type", "unableToDecrypt"}, {"reason", reason}};
  }

  struct Talking {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t a_timeline;
  };
  // A and B signed in, watching `room`'s timeline on listeners 1 (A) and 2 (B).
  Talking a_and_b_watching(const std::string& room) {
    const auto a = sign_in(a_, "a", 900);
    const auto b = sign_in(b_, "b", 901);
    const auto a_timeline = watched_timeline(a, room, 1);
    watched_timeline(b, room, 2);
    return {a, b, a_timeline};
  }

  // Waits until the timeline of `listener` shows the text `body` as a remote event.
  json wait_for_text(std::uint64_t listener, const std::string& body) {
    json found;
    wait_until([&] {
      found = entry_with_body(apply_batches(driver_.events_for(listener)), body);
      return !found.is_null() && found.at("eventId").is_string();
    });
    return found;
  }

  void send_text(std::uint64_t timeline, const std::string& body) {
    const auto sent = call("RoomTimeline.sendText", args(body, nullptr), timeline);
    ASSERT_TRUE(sent.ok) << sent.value;
  }

  // The event as the server keeps it, read by `token`'s user.
  json server_copy(const std::string& token, const std::string& room, const std::string& id) {
    return as(token, "GET", build_path("/_matrix/client/v3/rooms", {room, "event", id}));
  }

  // A's device keys as the server publishes them.
  json device_keys_of(const std::string& user_id, const std::string& device_id) {
    const auto answer = as(b_.access_token, "POST", "/_matrix/client/v3/keys/query",
                           {{"device_keys", {{user_id, json::array({device_id})}}}});
    return answer.value("device_keys", json::object())
        .value(user_id, json::object())
        .value(device_id, json());
  }
};

TEST_F(Encryption, TwoClientsTalkAndALaterDeviceReadsOnlyWhatCameAfterIt) {
  const std::string room = create_encrypted_room();
  const auto [a, b, a_timeline] = a_and_b_watching(room);

  send_text(a_timeline, "secret from A");
  const json at_b = wait_for_text(2, "secret from A");
  EXPECT_EQ(at_b.at("sender"), a_.user_id);
  // The server only ever saw ciphertext.
  const json stored = server_copy(b_.access_token, room, at_b.at("eventId"));
  EXPECT_EQ(stored.at("type"), "m.room.encrypted") << stored;
  EXPECT_EQ(stored.dump().find("secret from A"), std::string::npos);

  const auto b_timeline = call("HalvorClient.timeline", args(room), b).value.at("$handle");
  send_text(b_timeline, "reply from B");
  EXPECT_EQ(wait_for_text(1, "reply from B").at("sender"), b_.user_id);

  // B's second device: the earlier message was never shared with it, the next one is. The
  // first message A sends may leave before A's sync has told it of the new device; A keeps
  // sending until one arrives.
  const auto b2 = sign_in(b_, "b2", 902);
  watched_timeline(b2, room, 3);
  json later;
  for (int attempt = 0; attempt < 5 && later.is_null(); ++attempt) {
    const std::string body = "after the new device " + std::to_string(attempt);
    send_text(a_timeline, body);
    poll_until(
        [&] {
          later = entry_with_body(apply_batches(driver_.events_for(3)), body);
          return !later.is_null();
        },
        20s);
  }
  ASSERT_FALSE(later.is_null()) << "no message reached the new device";

  json old;
  wait_until([&] {
    for (const auto& entry : apply_batches(driver_.events_for(3)))
      if (entry.value("eventId", json()) == at_b.at("eventId"))
        old = entry;
    return !old.is_null();
  });
  // B's first device made the account's key backup; this one has not its key, nor is it
  // verified to be given it.
  EXPECT_EQ(old.at("content"), undecryptable("historicalMessageAndDeviceIsUnverified")) << old;
}

TEST_F(Encryption, TheFirstDeviceMakesTheKeyBackupAndItsRoomKeysReachIt) {
  const std::string room = create_encrypted_room();
  const auto a = sign_in(a_, "a", 900);
  const std::string device = call("HalvorClient.session", args(), a).value.at("deviceId");
  const auto timeline = watched_timeline(a, room, 1);
  send_text(timeline, "kept in the backup");
  wait_for_text(1, "kept in the backup");

  // The backup's description is public and signed by the device; its key stays with A.
  json version;
  wait_until([&] {
    version =
        server_.request("GET", "/_matrix/client/v3/room_keys/version", a_.access_token).json();
    return version.contains("version");
  });
  EXPECT_EQ(version.at("algorithm"), "m.megolm_backup.v1.curve25519-aes-sha2");
  EXPECT_TRUE(version.at("auth_data").at("signatures").at(a_.user_id).contains("ed25519:" + device))
      << version;

  // The room key A made for its message is backed up once a sync has gone by.
  const std::string path = build_path("/_matrix/client/v3/room_keys/keys", {}) +
                           "?version=" + version.at("version").get<std::string>();
  json sessions;
  wait_until([&] {
    const auto keys = as(a_.access_token, "GET", path);
    sessions = keys.value("rooms", json::object())
                   .value(room, json::object())
                   .value("sessions", json::object());
    return !sessions.empty();
  });
  EXPECT_EQ(sessions.size(), 1u) << sessions;
  EXPECT_TRUE(sessions.begin()->contains("session_data")) << sessions;
  EXPECT_EQ(call("HalvorClient.encryptionStatus", args(), a).value.at("backupEnabled"), true);

  // The backup is deleted elsewhere. The next room key A makes (for another room) finds it
  // gone: A makes a new backup and backs every key up there, the first room's too.
  const std::string old_version = version.at("version");
  as(a_.access_token, "DELETE", build_path("/_matrix/client/v3/room_keys/version", {old_version}));
  const std::string other_room = create_encrypted_room();
  wait_until([&] { return call("HalvorClient.timeline", args(other_room), a).ok; });
  send_text(watched_timeline(a, other_room, 2), "after the backup went");
  wait_until([&] {
    version =
        server_.request("GET", "/_matrix/client/v3/room_keys/version", a_.access_token).json();
    if (version.value("version", old_version) == old_version)
      return false;
    const auto keys = as(a_.access_token, "GET",
                         build_path("/_matrix/client/v3/room_keys/keys", {}) +
                             "?version=" + version.at("version").get<std::string>());
    return keys.value("rooms", json::object()).contains(room);
  });

  // A second device of the account finds the backup and leaves it as it is.
  sign_in(a_, "a2", 901);
  const auto after =
      server_.request("GET", "/_matrix/client/v3/room_keys/version", a_.access_token).json();
  EXPECT_EQ(after.at("version"), version.at("version"));
}

TEST_F(Encryption, AKeyMissingHereComesFromTheBackupAndTheMessageTurnsReadable) {
  const std::string room = create_encrypted_room();
  const auto a = sign_in(a_, "a", 900);
  const auto session = call("HalvorClient.session", args(), a).value;
  wait_until([&] {
    return call("HalvorClient.encryptionStatus", args(), a).value.value("backupEnabled", false);
  });
  // A copy of A's store as it is now: the backup key, and no key of B's yet (as a profile
  // brought back from an older copy would be).
  ASSERT_TRUE(call("HalvorClient.stopSync", args(), a).ok);
  driver_.release(a);
  copy_released_store("a", "a-earlier");

  const auto current = handle_of(call("HalvorClient.restore", args(session, store_config("a"))));
  start_and_wait_synced(current, 901);
  const auto b = sign_in(b_, "b", 902);
  watched_timeline(current, room, 1);
  const auto b_timeline = watched_timeline(b, room, 2);
  send_text(b_timeline, "for A, also later");
  wait_for_text(1, "for A, also later");
  // A backs B's room key up after a sync.
  const auto version =
      server_.request("GET", "/_matrix/client/v3/room_keys/version", a_.access_token).json();
  const std::string path = build_path("/_matrix/client/v3/room_keys/keys", {}) +
                           "?version=" + version.value("version", "");
  wait_until(
      [&] { return as(a_.access_token, "GET", path).value("rooms", json()).contains(room); });
  ASSERT_TRUE(call("HalvorClient.stopSync", args(), current).ok);
  driver_.release(current);

  // The earlier copy never received B's key (the server handed it to the device once); it
  // finds the key in the backup.
  const auto earlier =
      handle_of(call("HalvorClient.restore", args(session, store_config("a-earlier"))));
  start_and_wait_synced(earlier, 903);
  watched_timeline(earlier, room, 3);
  EXPECT_EQ(wait_for_text(3, "for A, also later").at("sender"), b_.user_id);
}

TEST_F(Encryption, ThreadAndFocusedTimelinesDecryptWhatTheyLoad) {
  const std::string room = create_encrypted_room();
  const auto [a, b, a_timeline] = a_and_b_watching(room);
  send_text(a_timeline, "thread root");
  const std::string root = wait_for_text(2, "thread root").at("eventId");

  const json thread = {{"type", "thread"}, {"rootEventId", root}};
  const auto a_thread = watched_timeline_of(a, room, thread, 3);
  send_text(a_thread, "in the thread");
  // The reply reaches B's thread (root and reply loaded from the server) readable.
  watched_timeline_of(b, room, thread, 4);
  const json reply = wait_for_text(4, "in the thread");
  EXPECT_EQ(reply.at("threadRoot"), root);
  EXPECT_FALSE(entry_with_body(apply_batches(driver_.events_for(4)), "thread root").is_null());
  // The server only ever saw ciphertext.
  EXPECT_EQ(server_copy(b_.access_token, room, reply.at("eventId")).at("type"), "m.room.encrypted");

  // A timeline around the root and the pinned events, loaded from the server too.
  watched_timeline_of(b, room, {{"type", "event"}, {"eventId", root}}, 5);
  EXPECT_EQ(wait_for_text(5, "thread root").at("eventId"), root);
  as(a_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {room, "state", "m.room.pinned_events", ""}),
     {{"pinned", {root}}});
  watched_timeline_of(b, room, {{"type", "pinned"}}, 6);
  EXPECT_EQ(wait_for_text(6, "thread root").at("eventId"), root);
}

TEST_F(Encryption, PaginatingBackDecryptsWhatTheServerHandsBack) {
  const std::string room = create_encrypted_room();
  const auto [a, b, a_timeline] = a_and_b_watching(room);
  const auto b_timeline = call("HalvorClient.timeline", args(room), b).value.at("$handle");
  // A's sync pauses while B's message and a long run of later events go by: A's next sync
  // brings only the newest of them, and B's message lies behind a gap.
  ASSERT_TRUE(call("HalvorClient.stopSync", args(), a).ok);
  send_text(b_timeline, "behind the gap");
  wait_for_text(2, "behind the gap");
  for (int i = 0; i < 30; ++i)
    send_message(b_.access_token, room,
                 {{"msgtype", "m.text"}, {"body", "filler " + std::to_string(i)}});
  ASSERT_TRUE(call("HalvorClient.startSync", args(), a).ok);
  wait_for_text(1, "filler 29");

  bool reached = false;
  for (int step = 0; step < 10 && !reached; ++step) {
    const auto answer = call("RoomTimeline.paginateBack", args(20), a_timeline);
    ASSERT_TRUE(answer.ok) << answer.value;
    reached = answer.value.get<bool>();
  }
  EXPECT_EQ(wait_for_text(1, "behind the gap").at("sender"), b_.user_id);
}

TEST_F(Encryption, AMessageSentBeforeBJoinedIsUndecryptableForThatCause) {
  const json encryption = {{"type", "m.room.encryption"},
                           {"state_key", ""},
                           {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
  const std::string room =
      create_room(a_.access_token, {{"preset", "private_chat"}, {"initial_state", {encryption}}});
  const auto a = sign_in(a_, "a", 900);
  const auto a_timeline = watched_timeline(a, room, 1);
  send_text(a_timeline, "before B was here");
  const std::string early = wait_for_text(1, "before B was here").at("eventId");

  as(a_.access_token, "POST", build_path("/_matrix/client/v3/rooms", {room, "invite"}),
     {{"user_id", b_.user_id}});
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  const auto b = sign_in(b_, "b", 901);
  watched_timeline(b, room, 2);
  const json entry = wait_for_event(2, early, [](const json& e) {
    return e.at("content").value("type", "") == "unableToDecrypt";
  });
  EXPECT_EQ(entry.at("content"), undecryptable("sentBeforeWeJoined")) << entry;
}

TEST_F(Encryption, ACorruptMessageReadsAsFailedAndOneWhoseKeyIsMissingAsWaitingForIt) {
  const std::string room = create_encrypted_room();
  const auto talking = a_and_b_watching(room);
  send_text(talking.a_timeline, "readable");
  const std::string readable = wait_for_text(2, "readable").at("eventId");
  const json content = server_copy(a_.access_token, room, readable).at("content");

  // The same session, whose key B holds, with a ciphertext that does not open; and a session
  // no one ever shared with B.
  json corrupt = content;
  std::string ciphertext = corrupt.at("ciphertext");
  ciphertext[ciphertext.size() / 2] = ciphertext[ciphertext.size() / 2] == 'A' ? 'B' : 'A';
  corrupt["ciphertext"] = ciphertext;
  json unknown_session = content;
  unknown_session["session_id"] = "c2Vzc2lvbiBubyBvbmUgZXZlciBzaGFyZWQgd2l0aCBC";
  const auto send_encrypted = [&](const json& body, const std::string& txn) {
    return as(a_.access_token, "PUT",
              build_path("/_matrix/client/v3/rooms", {room, "send", "m.room.encrypted", txn}), body)
        .value("event_id", "");
  };
  const std::string corrupt_id = send_encrypted(corrupt, "corrupt");
  const std::string waiting_id = send_encrypted(unknown_session, "waiting");
  const auto undecrypted = [](const json& e) {
    return e.at("content").value("type", "") == "unableToDecrypt";
  };
  EXPECT_EQ(wait_for_event(2, corrupt_id, undecrypted).at("content"), undecryptable("failed"));
  EXPECT_EQ(wait_for_event(2, waiting_id, undecrypted).at("content"), undecryptable("unknown"));
}

TEST_F(Encryption, ExcludingInsecureDevicesKeepsTheRoomKeyFromADeviceNotCrossSigned) {
  const std::string room = create_encrypted_room();
  // B's first device sets up cross-signing and signs itself; the second stays unsigned.
  const auto b1 = sign_in(b_, "b", 901);
  wait_until([&] {
    return call("HalvorClient.encryptionStatus", args(), b1).value.value("deviceVerified", false);
  });
  const auto b2 = sign_in(b_, "b2", 902);
  const auto a = sign_in_with(a_, {{"location", "a"}, {"excludeInsecureDevices", true}}, 900);
  const auto a_timeline = watched_timeline(a, room, 1);
  watched_timeline(b1, room, 2);
  watched_timeline(b2, room, 3);

  send_text(a_timeline, "for signed devices only");
  const std::string id = wait_for_text(2, "for signed devices only").at("eventId");
  const json at_b2 = wait_for_event(3, id, [](const json& e) {
    return e.at("content").value("reason", "") == "withheldForUnverifiedOrInsecureDevice";
  });
  EXPECT_EQ(at_b2.at("content"), undecryptable("withheldForUnverifiedOrInsecureDevice"));
  const auto listed = call("HalvorClient.devices", args(), b2).value;
  ASSERT_TRUE(listed.is_array()) << listed;
  EXPECT_EQ(listed[0].at("crossSignedByOwner"), false) << listed;
}

TEST_F(Encryption, AnEncryptedMessageIsAnnouncedOnceAndOnlyWithItsDecryptedText) {
  const std::string room = create_encrypted_room();
  const auto a = sign_in(a_, "a", 900);
  const auto b = sign_in(b_, "b", 901);
  ASSERT_TRUE(call("HalvorClient.watchNotifications", args(500), a).ok);
  const auto b_timeline = call("HalvorClient.timeline", args(room), b).value.at("$handle");

  // B's first message may leave before B's sync has told it of A's device; B sends until one
  // reaches A.
  const auto announced = [&] {
    std::vector<json> items;
    for (const auto& event : driver_.events_for(500))
      items.push_back(json::parse(event));
    return items;
  };
  std::string body;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string text = "secret for A " + std::to_string(attempt);
    send_text(b_timeline, text);
    if (poll_until(
            [&] {
              for (const auto& item : announced())
                if (item.at("body") == text)
                  return true;
              return false;
            },
            20s)) {
      body = text;
      break;
    }
  }
  ASSERT_FALSE(body.empty()) << "no encrypted message was announced";
  send_text(b_timeline, "the last one");
  wait_until([&] {
    const auto items = announced();
    return !items.empty() && items.back().at("body") == "the last one";
  });
  std::set<std::string> ids;
  for (const auto& item : announced()) {
    EXPECT_EQ(item.at("roomId"), room);
    EXPECT_TRUE(ids.insert(item.at("eventId").get<std::string>()).second) << "announced twice";
    EXPECT_TRUE(item.at("body").get<std::string>().starts_with("secret for A") ||
                item.at("body") == "the last one")
        << item;
  }
}

TEST_F(Encryption, ARestoredClientKeepsItsDeviceKeysAndStillDecrypts) {
  const std::string room = create_encrypted_room();
  // The store is sealed with a passphrase; the crypto store beside it is too.
  const auto a = sign_in(a_, "a", 900, "a passphrase");
  const auto session = call("HalvorClient.session", args(), a).value;
  const std::string device = session.at("deviceId");
  json keys;
  wait_until([&] {
    keys = device_keys_of(a_.user_id, device);
    return keys.is_object();
  });

  ASSERT_TRUE(call("HalvorClient.stopSync", args(), a).ok);
  driver_.release(a);
  const auto restored =
      handle_of(call("HalvorClient.restore", args(session, store_config("a", "a passphrase"))));
  start_and_wait_synced(restored, 901);
  EXPECT_EQ(device_keys_of(a_.user_id, device), keys);

  // B, another client of ours, sends; the restored device decrypts.
  const auto b = sign_in(b_, "b", 902);
  watched_timeline(restored, room, 1);
  const auto b_timeline = watched_timeline(b, room, 2);
  send_text(b_timeline, "to the restored device");
  wait_for_text(1, "to the restored device");
  EXPECT_EQ(device_keys_of(a_.user_id, device), keys);
}

TEST_F(Encryption, TwoSignInsOfOneAccountListRenameAndWatchTheirDevices) {
  const auto first = sign_in(a_, "a", 900);
  ASSERT_TRUE(call("HalvorClient.watchOwnDevices", args(5), first).ok);
  const std::string first_device = call("HalvorClient.session", args(), first).value["deviceId"];

  const auto second = sign_in(a_, "a2", 901);
  const std::string second_device = call("HalvorClient.session", args(), second).value["deviceId"];
  // The first sign-in hears of the second one from its sync.
  wait_until([&] { return !driver_.events_for(5).empty(); });
  for (const auto& event : driver_.events_for(5))
    EXPECT_EQ(json::parse(event), nullptr);

  // Registering the account signed a third device in, which never uploaded keys.
  const auto listed = call("HalvorClient.devices", args(), first);
  ASSERT_TRUE(listed.ok) << listed.value;
  ASSERT_EQ(listed.value.size(), 3u) << listed.value;
  EXPECT_EQ(listed.value[0].at("deviceId"), first_device);
  EXPECT_EQ(listed.value[0].at("isCurrent"), true);
  EXPECT_EQ(listed.value[0].at("displayName"), "Halvorsine a");
  // The first sign-in set cross-signing up and signed itself; the others are not signed.
  EXPECT_EQ(listed.value[0].at("isVerified"), true);
  EXPECT_EQ(listed.value[0].at("crossSignedByOwner"), true);
  bool second_listed = false;
  for (std::size_t i = 1; i < listed.value.size(); ++i) {
    const auto& other = listed.value[i];
    second_listed = second_listed || other.at("deviceId") == second_device;
    EXPECT_EQ(other.at("isCurrent"), false) << other;
    EXPECT_EQ(other.at("isVerified"), false) << other;
    EXPECT_EQ(other.at("crossSignedByOwner"), false) << other;
  }
  EXPECT_TRUE(second_listed) << listed.value;

  ASSERT_TRUE(
      call("HalvorClient.renameDevice", args(second_device, "Laptop / \"home\""), first).ok);
  const auto renamed = call("HalvorClient.devices", args(), second);
  ASSERT_TRUE(renamed.ok) << renamed.value;
  EXPECT_EQ(renamed.value[0].at("deviceId"), second_device);
  EXPECT_EQ(renamed.value[0].at("displayName"), "Laptop / \"home\"");

  const auto unknown = call("HalvorClient.renameDevice", args("NO/SUCH DEVICE", "x"), first);
  ASSERT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value.at("code"), "matrix") << unknown.value;
  EXPECT_EQ(unknown.value.at("errcode"), "M_NOT_FOUND") << unknown.value;
}

TEST_F(Encryption, TheStatusIsReportedOnceAndNotAgainWhileNothingChanges) {
  const auto client = sign_in(a_, "a", 900);
  // Signing in set cross-signing up, which verifies this device once the server has handed the
  // device's new signature back, and made the account's key backup; there is no secret storage.
  const json expected = {{"recovery", "disabled"},
                         {"deviceVerified", true},
                         {"backupEnabled", true},
                         {"crossSigningComplete", true}};
  wait_until(
      [&] { return call("HalvorClient.encryptionStatus", args(), client).value == expected; });

  ASSERT_TRUE(call("HalvorClient.watchEncryptionStatus", args(5), client).ok);
  ASSERT_TRUE(call("HalvorClient.watchEncryptionStatus", args(6), client).ok);
  wait_until([&] { return !driver_.events_for(5).empty() && !driver_.events_for(6).empty(); });
  EXPECT_EQ(json::parse(driver_.events_for(5).front()), expected);

  // Syncs go by (a room and a message of A's arrive); the status reads the same.
  const std::string room = create_room(a_.access_token, {{"preset", "private_chat"}});
  watched_timeline(client, room, 1);
  // The loop takes the encryption's turn after each response before it asks for the next one:
  // once "tock" shows, the turn after "tick" has passed.
  for (const char* body : {"tick", "tock"}) {
    send_message(a_.access_token, room, {{"msgtype", "m.text"}, {"body", body}});
    wait_for_text(1, body);
  }
  EXPECT_EQ(driver_.events_for(5).size(), 1u);
  EXPECT_EQ(driver_.events_for(6).size(), 1u);

  driver_.cancel(5);
  EXPECT_EQ(call("HalvorClient.encryptionStatus", args(), client).value, expected);
}

TEST_F(Encryption, AnEncryptedImageArrivesByteIdenticalAndATamperedHashIsRefused) {
  const auto a = sign_in(a_, "a", 900);
  const auto b = sign_in(b_, "b", 901);
  testing::Bytes image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 4096; ++i)
    image.push_back(static_cast<std::uint8_t>(i * 7));

  const auto upload = [&] {
    const auto answer = driver_.call("HalvorClient.uploadEncryptedMedia",
                                     args(json{{"$bytes", 0}}).dump(), a, {image});
    EXPECT_TRUE(answer.ok) << answer.json;
    return json::parse(answer.json);
  };
  const json file = upload();
  EXPECT_EQ(file.at("v"), "v2");
  EXPECT_TRUE(file.at("url").get<std::string>().starts_with("mxc://"));
  // The same bytes again: another upload under another key and IV.
  const json again = upload();
  EXPECT_NE(again.at("url"), file.at("url"));
  EXPECT_NE(again.at("key").at("k"), file.at("key").at("k"));
  EXPECT_NE(again.at("iv"), file.at("iv"));

  const auto download = [&](const json& record) {
    return driver_.call("HalvorClient.media", args(json{{"file", record}}, 320, 240).dump(), b);
  };
  const auto downloaded = download(file);
  ASSERT_TRUE(downloaded.ok) << downloaded.json;
  ASSERT_EQ(downloaded.attachments.size(), 1u);
  EXPECT_EQ(downloaded.attachments[0], image);

  // The server holds only ciphertext.
  const auto mxc = file.at("url").get<std::string>().substr(6);
  const auto slash = mxc.find('/');
  const auto raw = server_.request("GET",
                                   build_path("/_matrix/client/v1/media/download",
                                              {mxc.substr(0, slash), mxc.substr(slash + 1)}),
                                   b_.access_token);
  EXPECT_EQ(raw.status, 200u);
  EXPECT_NE(raw.body, std::string(image.begin(), image.end()));

  json tampered = file;
  tampered["hashes"]["sha256"] = again.at("hashes").at("sha256");
  const auto refused = download(tampered);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(json::parse(refused.json).at("code"), "sdk") << refused.json;
  EXPECT_TRUE(refused.attachments.empty());

  const auto no_source = call("HalvorClient.media", args(json::object(), nullptr, nullptr), b);
  EXPECT_EQ(no_source.value.at("code"), "invalidId") << no_source.value;
  EXPECT_TRUE(no_source.value.at("message").get<std::string>().starts_with(
      "invalid identifier: media source: "))
      << no_source.value;
}

TEST_F(Encryption, AnIndependentClientReadsAsMessageAndAReadsItsReply) {
  const std::filesystem::path dir = HALVORSINE_INDEPENDENT_CLIENT_DIR;
  if (!std::filesystem::exists(dir / "node_modules" / "matrix-js-sdk"))
    GTEST_SKIP() << "the independent client's packages are not installed (npm ci in " << dir << ")";
  const auto c = server_.register_user();
  const std::string room = create_encrypted_room_for(c.user_id);
  const auto a = sign_in(a_, "a", 900);
  const auto timeline = watched_timeline(a, room, 1);

  IndependentClient independent({"node", (dir / "client.mjs").string(), server_.base_url(),
                                 c.user_id, c.password, room, "hello from Halvorsine",
                                 "hello from elsewhere"});
  wait_until([&] { return independent.said("ready"); });
  // A shares the room key with the members the server lists when it sends.
  wait_until([&] {
    const auto joined = as(a_.access_token, "GET",
                           build_path("/_matrix/client/v3/rooms", {room, "joined_members"}));
    return joined.at("joined").contains(c.user_id);
  });
  send_text(timeline, "hello from Halvorsine");
  wait_until([&] { return independent.said("received"); });
  EXPECT_EQ(wait_for_text(1, "hello from elsewhere").at("sender"), c.user_id);
}

}  // namespace
}  // namespace halvorsine::integration
