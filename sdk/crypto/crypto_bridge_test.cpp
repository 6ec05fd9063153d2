/*
 * Exercises the crypto bridge against real stores in temporary folders, with no server: the tests
 * play the server's part and hand its answers in as JSON text. The fixture opens machines on a
 * folder of its own, and where a test lets one machine go and opens another, the second has only
 * the files on disk to go by. The last two tests stand apart from the fixture: one round-trips
 * attachments, which need no store, and one opens the state store next to the crypto store to
 * check file modes under two umasks.
 */
#include "sdk/crypto/crypto_bridge.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

// The fixture opens its stores for this user and, unless a test says otherwise, for this device; a
// store refuses to open for another device.
constexpr const char* kUser = "@alice:example.org";
constexpr const char* kDevice = "ALICEDEVICE";

// Turns a failure into `fallback`, so a test passes a fallback that differs from the value it
// expects. With EXPECT_FALSE(answer_or(x, true)) an error fails the check, where a fallback of
// false would let it pass as a real "false".
template <class T, class U>
T answer_or(const Expected<T, Error>& answer, U fallback) {
  return answer ? *answer : T(fallback);
}

// Copies a closed store's folder. The crypto store's connections close on the bridge's own
// threads after the bridge is gone, and SQLite removes the -wal and -shm files as the last one
// closes: a copy that meets a file vanishing under it is made again, until one completes.
void copy_closed_store(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  for (int attempt = 0; attempt < 200; ++attempt) {
    // The target is emptied before each attempt because a plain copy refuses files that are there
    // already. The copy then sets `error` anew, so only its own outcome decides.
    std::filesystem::remove_all(to, error);
    std::filesystem::copy(from, to, error);
    if (!error)
      return;
    // With 200 attempts this waits about ten seconds in all before giving up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "the store could not be copied: " << error.message();
}

// Answers the optional that opening a store takes; std::nullopt in its place opens the store
// without a secret.
std::optional<store::StoreSecret> secret(const char* passphrase) {
  return store::store_secret_from_passphrase(std::string(passphrase));
}

// GoogleTest builds a new fixture for each test, so no test sees the store of another.
class CryptoBridgeTest : public ::testing::Test {
 protected:
  // Calls with the same folder reach the same store. The defaults let a test vary just the part it
  // is about, the device or the folder.
  Expected<std::unique_ptr<CryptoBridge>, Error> open(const std::optional<store::StoreSecret>& key,
                                                      const char* device = kDevice,
                                                      const char* folder = "crypto") {
    return CryptoBridge::open(temp.path() / folder, kUser, device, key);
  }

  store::testing::TempDirectory temp;
};

TEST_F(CryptoBridgeTest, ANewDeviceAsksToUploadItsKeysAndKeepsItsIdentityAcrossReopening) {
  // Declared outside the block so that it outlives the first machine. The second machine has to
  // read the identity from the store, and equal keys show that it was kept there.
  std::string identity;
  {
    auto machine = open(secret("a passphrase"));
    ASSERT_TRUE(machine) << machine.error();
    identity = (*machine)->identity_keys();
    auto requests = (*machine)->outgoing_requests();
    ASSERT_TRUE(requests) << requests.error();
    const auto parsed = json::parse(*requests);
    // Fatal on purpose: indexing a const empty array in the next check would be undefined
    // behaviour.
    ASSERT_FALSE(parsed.empty());
    EXPECT_EQ(parsed[0]["kind"], "keys_upload");
    EXPECT_EQ(parsed[0]["body"]["device_keys"]["device_id"], kDevice);
    EXPECT_FALSE(parsed[0]["body"]["one_time_keys"].empty());
  }
  auto reopened = open(secret("a passphrase"));
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ((*reopened)->identity_keys(), identity);
}

TEST_F(CryptoBridgeTest, TheStoreOpensOnlyWithItsSecretAndForItsDevice) {
  const auto key = secret("AAUIAtANDqtOTPzRFC1OWrPPAwXKESOQNOeeKrhjHt1=");
  // This opening creates the store under the key. The machine is a temporary and is gone at the
  // end of the statement, so the openings below meet an existing store.
  ASSERT_TRUE(open(key));
  // No key text of the store may reach the error.
  for (const auto& wrong :
       {secret("+/8AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0="), secret("a passphrase")}) {
    auto refused = open(wrong);
    ASSERT_FALSE(refused);
    // The text looked for is the first eight characters of the right key as it was given above.
    EXPECT_EQ(refused.error().message().find("AAECAwQF"), std::string::npos);
  }
  // The secret is the right one here, so the refusal comes from the device id alone.
  EXPECT_FALSE(open(key, "OTHERDEVICE"));
}

TEST_F(CryptoBridgeTest, BadInputGetsAClearErrorAndChangesNothing) {
  auto machine = open(std::nullopt);
  ASSERT_TRUE(machine) << machine.error();
  const auto& m = **machine;
  struct Case {
    const char* what;
    Expected<std::string, Error> result;
  };
  // The calls run in this order while the array is built, so each one meets a machine that has
  // already refused the ones before it. The fourth has well-formed input: it fails because
  // share_room_key was not called for the room.
  const Case cases[] = {
      {"not JSON", m.receive_sync_changes("{", SenderTrust::any)},
      {"bad user id", m.missing_sessions(R"(["alice"])")},
      {"bad room id", m.encrypt_room_event("room", "m.room.message", "{}")},
      {"no room key shared", m.encrypt_room_event("!room:example.org", "m.room.message", "{}")},
      {"not an event", m.decrypt_room_event("!room:example.org", "[]", SenderTrust::any)},
  };
  for (const auto& c : cases) {
    // Fatal, because the next line reads error(), which exists only on a failure.
    ASSERT_FALSE(c.result) << c.what;
    EXPECT_FALSE(c.result.error().message().empty()) << c.what;
  }
  EXPECT_FALSE(m.mark_request_as_sent("id", "no_such_kind", "{}"));
  // The machine still works afterwards.
  EXPECT_TRUE(m.outgoing_requests());
}

TEST_F(CryptoBridgeTest, AMalformedEncryptedEventIsUndecryptableNotAnError) {
  auto machine = open(std::nullopt);
  ASSERT_TRUE(machine) << machine.error();
  // The machine has no key for this session either, so the event could also pass for one that
  // waits for its key. The unreadable ciphertext has to decide the cause.
  const json event = {{"type", "m.room.encrypted"},
                      {"event_id", "$e"},
                      {"sender", "@bob:example.org"},
                      {"origin_server_ts", 1},
                      {"content",
                       {{"algorithm", "m.megolm.v1.aes-sha2"},
                        {"ciphertext", "not a group message"},
                        {"device_id", "BOB"},
                        {"session_id", "SESSION"}}}};
  auto answer = (*machine)->decrypt_room_event("!room:example.org", event.dump(), SenderTrust::any);
  // Two levels of outcome: the call itself succeeds, and the JSON tells whether the event was
  // decrypted ("event") or not ("utd").
  ASSERT_TRUE(answer) << answer.error();
  const auto parsed = json::parse(*answer);
  ASSERT_TRUE(parsed.contains("utd")) << *answer;
  // A ciphertext that cannot even be read will not open when its key arrives either.
  EXPECT_EQ(parsed["utd"]["cause"], "failed");
}

// Uses two folders. A first machine makes the backup key, and its store is copied to "earlier". A
// second machine on the original store encrypts a message and backs up its room key. A third one
// on the copy knows the backup key but not the room key, and has to get the message back from the
// backup's data.
TEST_F(CryptoBridgeTest, ARoomKeyBackedUpComesBackWithTheBackupKeyAloneAfterItWasLost) {
  const std::string room = "!room:example.org";
  json info;
  {
    auto machine = open(std::nullopt);
    ASSERT_TRUE(machine) << machine.error();
    const auto& m = **machine;
    auto body = m.new_backup_version();
    ASSERT_TRUE(body) << body.error();
    info = json::parse(*body);
    EXPECT_EQ(info["algorithm"], "m.megolm_backup.v1.curve25519-aes-sha2");
    EXPECT_TRUE(info["auth_data"]["public_key"].is_string());
    EXPECT_TRUE(info["auth_data"]["signatures"].contains(kUser)) << info;
    // Nothing to back up is the JSON text "null", not an empty string, so the fallback "" still
    // shows up as a failure.
    EXPECT_EQ(answer_or(m.backup_request(), ""), "null");
    // The version is what a server would assign to the new backup. The first activation uses up
    // the key made above, so a second one has nothing to activate and leaves version "1" in place.
    ASSERT_TRUE(m.activate_backup("1"));
    EXPECT_FALSE(m.activate_backup("2")) << "no second key was made";
    EXPECT_EQ(answer_or(m.backup_download_version(), ""), "1");
  }
  // The store as it stands now: the backup key, no room key yet.
  copy_closed_store(temp.path() / "crypto", temp.path() / "earlier");

  // The envelope of the message, without content until the second machine has encrypted it.
  json event = {{"type", "m.room.encrypted"},
                {"event_id", "$backed"},
                {"sender", kUser},
                {"origin_server_ts", 1},
                {"room_id", room}};
  json backup;
  {
    auto machine = open(std::nullopt);
    ASSERT_TRUE(machine) << machine.error();
    const auto& m = **machine;
    // A server adds the version to the record it was given; resume_backup compares that record
    // with the key in the store and answers whether they match.
    info["version"] = "1";
    EXPECT_TRUE(answer_or(m.resume_backup(info.dump()), false));
    // No recipients are named, yet this call cannot be left out: encrypting for a room without a
    // shared key is an error.
    ASSERT_TRUE(m.share_room_key(room, "[]", R"({"history_visibility":"shared"})"));
    auto content =
        m.encrypt_room_event(room, "m.room.message", R"({"msgtype":"m.text","body":"kept"})");
    ASSERT_TRUE(content) << content.error();
    event["content"] = json::parse(*content);
    auto request = m.backup_request();
    ASSERT_TRUE(request) << request.error();
    backup = json::parse(*request);
    EXPECT_EQ(backup["kind"], "keys_backup");
    EXPECT_EQ(backup["version"], "1");
    // The id ties the answer to the request it belongs to. Once it is marked, the room key counts
    // as backed up and the next backup_request has nothing left.
    ASSERT_TRUE(m.mark_request_as_sent(backup["id"].get<std::string>(), "keys_backup",
                                       R"({"etag":"1","count":1})"));
    EXPECT_EQ(answer_or(m.backup_request(), ""), "null");
  }
  const std::string session = event["content"]["session_id"];
  // `backup` is not const, so a missing step of this path gives null instead of undefined
  // behaviour, and the check below then fails with the whole request printed.
  const json key_data = backup["body"]["rooms"][room]["sessions"][session];
  ASSERT_TRUE(key_data.contains("session_data")) << backup;
  EXPECT_EQ(key_data.dump().find("session_key"), std::string::npos) << "only ciphertext goes out";

  auto earlier = open(std::nullopt, kDevice, "earlier");
  ASSERT_TRUE(earlier) << earlier.error();
  const auto& m = **earlier;
  // Another backup on the server does not match the stored key.
  json other = info;
  other["version"] = "2";
  EXPECT_FALSE(answer_or(m.resume_backup(other.dump()), true));
  // Shows that the copy really lacks the key; without this, the successful decryption at the end
  // would prove nothing about the import.
  const auto missing =
      json::parse(m.decrypt_room_event(room, event.dump(), SenderTrust::any).value());
  ASSERT_TRUE(missing.contains("utd")) << missing;
  EXPECT_EQ(missing["utd"]["missing_key"], true);
  EXPECT_EQ(missing["utd"]["session_id"], session);

  // A record without usable contents is an error, while a key already held is a plain "false"
  // further down.
  EXPECT_FALSE(m.import_backed_up_key(room, session, R"({"session_data":{}})"));
  EXPECT_TRUE(answer_or(m.import_backed_up_key(room, session, key_data.dump()), false));
  EXPECT_FALSE(answer_or(m.import_backed_up_key(room, session, key_data.dump()), true))
      << "a key held already is not imported again";
  // The same event and the same machine as before; only the import lies between the two answers.
  const auto readable =
      json::parse(m.decrypt_room_event(room, event.dump(), SenderTrust::any).value());
  ASSERT_TRUE(readable.contains("event")) << readable;
  EXPECT_EQ(readable["event"]["content"]["body"], "kept");
}

TEST(AttachmentCrypto, RoundTripsAndRefusesATamperedCiphertextOrHash) {
  // The zero bytes and the 255 would be lost or changed if the data were handled as text anywhere
  // on the way.
  const std::vector<std::uint8_t> data = {'p', 'n', 'g', 0, 1, 2, 3, 255};
  auto first = encrypt_attachment(data);
  auto second = encrypt_attachment(data);
  ASSERT_TRUE(first && second);
  // A fresh key and IV each time.
  const auto info = json::parse(first->info_json);
  EXPECT_NE(info["key"]["k"], json::parse(second->info_json)["key"]["k"]);
  EXPECT_NE(info["iv"], json::parse(second->info_json)["iv"]);
  EXPECT_EQ(info["v"], "v2");
  EXPECT_NE(first->ciphertext, data);

  auto plain = decrypt_attachment(first->ciphertext, first->info_json);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, data);

  // One changed bit in the first byte is enough for the ciphertext to miss the recorded hash.
  auto flipped = first->ciphertext;
  flipped[0] ^= 1;
  EXPECT_FALSE(decrypt_attachment(flipped, first->info_json));
  auto wrong_hash = info;
  // The hash of the other ciphertext is well formed, so it is refused for not matching rather than
  // for being unreadable.
  wrong_hash["hashes"]["sha256"] = json::parse(second->info_json)["hashes"]["sha256"];
  EXPECT_FALSE(decrypt_attachment(first->ciphertext, wrong_hash.dump()));
  EXPECT_FALSE(decrypt_attachment(first->ciphertext, "{}"));
}

// Every folder and file under `root` (links aside) with its mode, by path relative to it.
std::map<std::string, unsigned> tree_modes(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  // lstat reads the entry itself and not what a link points to. The mask drops the file type and
  // keeps the permission and special bits: 0100600 becomes 0600.
  const auto mode_of = [](const fs::path& path) {
    struct stat status {};
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this lambda has to
    // answer one.
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<unsigned>(status.st_mode & 07777);
  };
  // The iterator does not visit the root itself, so it is entered by hand as ".".
  std::map<std::string, unsigned> found{{".", mode_of(root)}};
  for (const auto& entry : fs::recursive_directory_iterator(root))
    found[fs::relative(entry.path(), root).string()] = mode_of(entry.path());
  return found;
}

// The state store and the crypto store of one account, as a client keeps them (the crypto store
// in the folder "crypto" of the account's folder), opened and written under a given umask: both
// folders 0700 and every file 0600, new or left wide by an older program, side files included.
TEST(StoreModes, BothStoresAreOwnerOnlyWhateverTheUmask) {
  namespace fs = std::filesystem;
  // Neither mask gives the wanted modes by itself: from the usual 0777 and 0666, mask 022 leaves
  // 0755 and 0644, and mask 0 leaves them as they are.
  for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    store::testing::TempDirectory temp;
    const auto account = temp.path() / "account";
    const auto key = secret("a passphrase");
    const store::StoreSettings settings{temp.path(), "account", key};
    // The umask belongs to the whole process, so the old one is kept and put back at the end of
    // each round.
    const mode_t before = ::umask(mask);
    // A failed ASSERT in here leaves only the lambda, so the loop still reaches the line that
    // restores the umask.
    const auto open_both_and_check = [&](const char* when) {
      auto state = store::AccountStore::open(settings);
      ASSERT_TRUE(state) << state.error();
      ASSERT_TRUE((*state)->put("ns", "key", when));
      auto machine = CryptoBridge::open(account / "crypto", kUser, kDevice, key);
      ASSERT_TRUE(machine) << machine.error();
      ASSERT_TRUE((*machine)->outgoing_requests());
      // Checked while both are open, so their -wal and -shm files are there.
      const auto found = tree_modes(account);
      // The mode check below covers just the files that were found; without this one, a missing
      // side file would go unnoticed.
      for (const char* side :
           {"state.sqlite3-wal", "state.sqlite3-shm", "crypto/matrix-sdk-crypto.sqlite3-wal",
            "crypto/matrix-sdk-crypto.sqlite3-shm"})
        EXPECT_TRUE(found.contains(side)) << when << ": " << side;
      for (const auto& [path, mode] : found) {
        const bool folder = path == "." || fs::is_directory(account / path);
        EXPECT_EQ(mode, folder ? 0700u : 0600u) << when << ": " << path;
      }
    };
    open_both_and_check("new stores");
    // Left wide by an older program or a copy: narrowed at the next opening.
    for (const auto& entry : fs::recursive_directory_iterator(account))
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644),
                      fs::perm_options::replace);
    // The iterator above leaves out the account folder itself, so it is widened separately.
    fs::permissions(account, fs::perms(0755), fs::perm_options::replace);
    open_both_and_check("existing stores");
    ::umask(before);
  }
}

}  // namespace
}  // namespace halvorsine::sdk::crypto
