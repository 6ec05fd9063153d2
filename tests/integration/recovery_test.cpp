// Recovery against the run's Synapse, through the core as the page drives it: a recovery key
// set up on one device unlocks the account's secrets and its old history on a new one, a new
// key replaces the old one, and texts that are not the key are refused.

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

  std::string recovery_key(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_string()) << answer.value;
    return answer.value.is_string() ? answer.value.get<std::string>() : std::string();
  }
};

const json kWrongKey = {{"code", "wrongRecoveryKey"},
                        {"message", "the recovery key or passphrase is wrong"}};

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

}  // namespace
}  // namespace halvorsine::integration
