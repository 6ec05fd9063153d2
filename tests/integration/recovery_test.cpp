// Recovery against the run's Synapse, through the core as the page drives it: a recovery key
// set up on one device unlocks the account's secrets and its old history on a new one, a new
// key replaces the old one, and texts that are not the key are refused. When all is lost, the
// identity is reset: only with the password, and the key backup only once the server took it.

#include <future>
#include <string>

#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

class Recovery : public TwoUsers {
 protected:
  std::uint64_t sign_in(const std::string& store, std::uint64_t load_listener) {
    const auto client = handle_of(
        call("HalvorClient.loginPassword", args(server_.base_url(), a_.user_id, a_.password,
                                                "Halvorsine " + store, store_config(store))));
    start_and_wait_synced(client, load_listener);
    return client;
  }

  json status(std::uint64_t client) {
    return call("HalvorClient.encryptionStatus", args(), client).value;
  }

  // A private room of A's alone, encrypted from its creation.
  std::string create_encrypted_room() {
    const json encryption = {{"type", "m.room.encryption"},
                             {"state_key", ""},
                             {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
    return create_room(a_.access_token,
                       {{"preset", "private_chat"}, {"initial_state", {encryption}}});
  }

  // Whether the timeline of `listener` shows `body` as a remote (decrypted) message.
  bool shows_text(std::uint64_t listener, const std::string& body) {
    for (const auto& entry : apply_batches(driver_.events_for(listener)))
      if (entry.at("kind") == "event" && entry.at("content").value("body", "") == body &&
          entry.at("eventId").is_string())
        return true;
    return false;
  }

  // The account's master key as the server publishes it.
  json master_key() {
    const auto keys = as(a_.access_token, "POST", "/_matrix/client/v3/keys/query",
                         {{"device_keys", {{a_.user_id, json::array()}}}});
    return keys.value("master_keys", json::object()).value(a_.user_id, json::object());
  }

  // The server's current key backup: its version and signed description (not how many keys it
  // holds).
  json backup() {
    auto current = as(a_.access_token, "GET", "/_matrix/client/v3/room_keys/version");
    current.erase("count");
    current.erase("etag");
    return current;
  }

  // The rooms whose keys the backup `version` holds.
  json backed_up_rooms(const std::string& version) {
    return as(a_.access_token, "GET", "/_matrix/client/v3/room_keys/keys?version=" + version)
        .value("rooms", json::object());
  }

  Answer reset(const json& auth, std::uint64_t client, std::uint64_t listener) {
    return call("HalvorClient.resetIdentityWithAuth", args(auth, listener), client);
  }

  std::string recovery_key(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_string()) << answer.value;
    return answer.value.is_string() ? answer.value.get<std::string>() : std::string();
  }
};

const json kWrongKey = {{"code", "wrongRecoveryKey"},
                        {"message", "the recovery key or passphrase is wrong"}};

json password_answer(const std::string& password) {
  return {{"type", "password"}, {"session", nullptr}, {"password", password}};
}

TEST_F(Recovery, ANewSignInRecoversTheSecretsAndReadsOldHistoryFromTheBackup) {
  const std::string room = create_encrypted_room();
  const auto first = sign_in("a", 900);
  wait_until([&] { return status(first).value("backupEnabled", false); });
  EXPECT_EQ(call("HalvorClient.keyBackupExistsOnServer", args(), first).value, true);
  const auto timeline = watched_timeline(first, room, 1);
  ASSERT_TRUE(call("RoomTimeline.sendText", args("said before", nullptr), timeline).ok);
  wait_until([&] { return shows_text(1, "said before"); });

  const std::string key = recovery_key(call("HalvorClient.enableRecovery", args(), first));
  ASSERT_FALSE(key.empty());
  wait_until([&] { return status(first).value("recovery", "") == "enabled"; });

  const auto second = sign_in("a2", 901);
  watched_timeline(second, room, 2);
  EXPECT_EQ(status(second).value("deviceVerified", true), false);
  for (const std::string wrong : {"not a key at all", "EsTc 1234 5678"}) {
    EXPECT_EQ(call("HalvorClient.recover", args(wrong), second).value, kWrongKey) << wrong;
  }
  const auto recovered = call("HalvorClient.recover", args("  " + key + " \n"), second);
  ASSERT_TRUE(recovered.ok) << recovered.value;
  EXPECT_TRUE(recovered.value.is_null());
  wait_until([&] {
    const auto now = status(second);
    return now.value("deviceVerified", false) && now.value("crossSigningComplete", false) &&
           now.value("backupEnabled", false);
  });
  // The message sent before this device existed reads, with its key from the backup.
  wait_until([&] { return shows_text(2, "said before"); });
}

TEST_F(Recovery, AResetKeyReplacesTheOldOneWhichNoLongerOpens) {
  const auto first = sign_in("a", 900);
  wait_until([&] { return status(first).value("backupEnabled", false); });
  const std::string old_key = recovery_key(call("HalvorClient.enableRecovery", args(), first));
  const std::string new_key = recovery_key(call("HalvorClient.resetRecoveryKey", args(), first));
  EXPECT_NE(old_key, new_key);

  const auto second = sign_in("a2", 901);
  EXPECT_EQ(call("HalvorClient.recover", args(old_key), second).value, kWrongKey);
  const auto recovered = call("HalvorClient.recover", args(new_key), second);
  EXPECT_TRUE(recovered.ok) << recovered.value;
  wait_until([&] { return status(second).value("deviceVerified", false); });
}

TEST_F(Recovery, WithoutSecretStorageOrWithAForeignBackupNothingIsRecoveredOrEnabled) {
  const auto first = sign_in("a", 900);
  wait_until([&] { return status(first).value("backupEnabled", false); });
  EXPECT_EQ(call("HalvorClient.recover", args("anything"), first).value,
            error("sdk",
                  "The info about the secret key could not have been found in the account data "
                  "of the user"));
  // A second sign-in cannot hold the first one's backup key: it may not replace that backup.
  const auto second = sign_in("a2", 901);
  EXPECT_EQ(call("HalvorClient.enableRecovery", args(), second).value,
            error("sdk",
                  "A backup already exists on the homeserver and the method does not allow to "
                  "overwrite it"));
}

TEST_F(Recovery, AnIdentityResetAsksForThePasswordAndOnlyThenReplacesTheIdentityAndTheBackup) {
  const std::string room = create_encrypted_room();
  const auto client = sign_in("a", 900);
  wait_until([&] {
    const auto now = status(client);
    return now.value("backupEnabled", false) && now.value("deviceVerified", false);
  });
  const auto timeline = watched_timeline(client, room, 1);
  ASSERT_TRUE(call("RoomTimeline.sendText", args("kept in the backup", nullptr), timeline).ok);
  const json old_backup = backup();
  const std::string old_version = old_backup.value("version", "");
  wait_until([&] { return backed_up_rooms(old_version).contains(room); });
  const json old_master = master_key();
  ASSERT_FALSE(old_master.empty());
  EXPECT_EQ(call("HalvorClient.cancelIdentityReset", args(), client).value, nullptr)
      << "nothing to cancel";

  const auto asked = reset(nullptr, client, 40);
  ASSERT_TRUE(asked.ok) << asked.value;
  EXPECT_EQ(asked.value.value("status", ""), "authRequired") << asked.value;
  EXPECT_TRUE(asked.value.at("session").is_string()) << asked.value;
  const auto flows = asked.value.at("flows");
  EXPECT_NE(std::find(flows.begin(), flows.end(), json::array({"m.login.password"})), flows.end());
  const auto wrong = reset(password_answer("not the password"), client, 41);
  EXPECT_EQ(wrong.value, error("invalidCredentials", "wrong username or password"));
  EXPECT_TRUE(driver_.events_for(40).empty() && driver_.events_for(41).empty());

  // Given up at the password prompt, twice: the server holds the old identity and the old
  // backup, and this device is as it was.
  EXPECT_EQ(master_key(), old_master);
  EXPECT_EQ(backup(), old_backup);
  EXPECT_TRUE(backed_up_rooms(old_version).contains(room));
  const auto kept = status(client);
  EXPECT_TRUE(kept.value("deviceVerified", false) && kept.value("crossSigningComplete", false))
      << kept;

  const auto done = reset(password_answer(a_.password), client, 42);
  ASSERT_TRUE(done.ok) << done.value;
  EXPECT_EQ(done.value, (json{{"status", "done"}}));
  EXPECT_NE(master_key(), old_master);
  const std::string new_version = backup().value("version", "");
  EXPECT_NE(new_version, old_version);
  // The new backup holds the room keys this device had, under its new key.
  wait_until([&] { return backed_up_rooms(new_version).contains(room); });
  wait_until([&] {
    const auto now = status(client);
    return now.value("deviceVerified", false) && now.value("crossSigningComplete", false) &&
           now.value("backupEnabled", false);
  });
  // Recovery can be set up at once: the server's backup is this device's own.
  EXPECT_FALSE(recovery_key(call("HalvorClient.enableRecovery", args(), client)).empty());
}

TEST_F(Recovery, AnIdentityResetWaitingForTheUserStopsWhenCancelled) {
  const auto client = sign_in("a", 900);
  wait_until([&] { return status(client).value("deviceVerified", false); });
  const json old_master = master_key();
  const auto asked = reset(nullptr, client, 40);
  ASSERT_EQ(asked.value.value("status", ""), "authRequired") << asked.value;

  // The fallback page's stage was never finished: the reset waits for it until cancelled.
  const json fallback = {{"type", "fallback"}, {"session", asked.value.at("session")}};
  auto waiting = std::async(std::launch::async, [&] { return reset(fallback, client, 41); });
  while (waiting.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    call("HalvorClient.cancelIdentityReset", args(), client);
  EXPECT_EQ(waiting.get().value, error("sdk", "identity reset cancelled"));
  EXPECT_EQ(master_key(), old_master);
  // Sync runs again: a room made now reaches the client.
  const std::string room = create_room(a_.access_token, {{"name", "after the reset"}});
  wait_until([&] { return call("HalvorClient.roomDetails", args(room), client).ok; });
}

}  // namespace
}  // namespace halvorsine::integration
