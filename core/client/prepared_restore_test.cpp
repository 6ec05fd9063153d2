/*
 * Checks prepared restores through the call the page makes, over a store in a temporary directory.
 * The tests first restore once to make the store and release it, so that the prepared restore can
 * open it, then restore again or read the note. Whether the sync service already exists on the
 * answered state tells a client that was taken over from one restored as usual. The prepared
 * restore sits in a slot shared by the whole process, so the teardown has to empty it between
 * tests.
 */
#include "core/client/prepared_restore.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "core/client/client_environment.hpp"
#include "core/client/halvor_client.hpp"
#include "core/client/restore_note.hpp"
#include "core/client/store_release.hpp"
#include "core/client/sync_service.hpp"
#include "core/rpc/hub.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::client {
namespace {

using nlohmann::json;

// A homeserver that is never asked: restore makes no request.
const json kNotedSession = {{"homeserverUrl", "http://127.0.0.1:9/"},
                            {"userId", "@ann:example.org"},
                            {"deviceId", "DEVICE"},
                            {"accessToken", "syt_access"},
                            {"refreshToken", "syr_refresh"}};
const json kNotedStore = {{"location", "acct"}, {"passphrase", "a store passphrase"}};

// Has to equal the session read from the same JSON by the page's restore: take_prepared_restore
// compares whole sessions and answers none on any difference.
records::Session noted_session_record(const json& session) {
  return {session["homeserverUrl"], session["userId"],       session["deviceId"],
          session["accessToken"],   session["refreshToken"], std::nullopt};
}

// The same store as kNotedStore. The flag missing from that JSON is spelled out as false here, as
// the configs are compared whole as well.
const records::StoreConfig kNotedStoreConfig{"acct", "a store passphrase", false};

class PreparedRestoreTest : public ::testing::Test {
 protected:
  // Store locations are relative to this directory, so "acct" becomes a directory inside data_,
  // and the restore note lands beside it.
  void SetUp() override { set_client_environment({data_.path(), {}, false}); }
  void TearDown() override {
    // The slot outlives the fixture; a prepared restore left in it would be found by the next
    // test.
    drop_prepared_restore("acct");
    set_client_environment({});
  }

  // The page's restore: the state of the client it answers.
  std::shared_ptr<ClientState> restore(const json& session = kNotedSession) {
    const auto answer = json::parse(
        driver_.call("HalvorClient.restore", json::array({session, kNotedStore}).dump()).json);
    EXPECT_EQ(answer.value("$class", ""), "HalvorClient") << answer;
    // The answer carries a handle, not the object; the hub turns it back into the client. A failed
    // restore has no handle, and where the lookup finds no HalvorClient the result is null, so
    // tests assert on it before use.
    auto object = std::dynamic_pointer_cast<HalvorClient>(
        driver_.runtime().hub()->find_object(answer.value("$handle", std::uint64_t{0})));
    return object ? *object->state() : nullptr;
  }

  // The raw text rather than the parsed note, so that a search for secrets covers every key and
  // value in the file.
  std::string note_text() const {
    std::ifstream in(restore_note_path());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Declared before the driver and so destroyed after it: the driver goes first, while the
  // directory is still there.
  sdk::store::testing::TempDirectory data_;
  testing::CoreTestDriver driver_;
};

TEST_F(PreparedRestoreTest, ThePagesRestoreOfTheSameAccountTakesThePreparedClientOver) {
  ASSERT_TRUE(restore());  // makes the store
  // The first client holds the store open, and a store opens only once at a time; without this the
  // prepared restore would fail.
  ASSERT_TRUE(release_store("acct"));
  prepare_restore(driver_.runtime().executor(), noted_session_record(kNotedSession),
                  kNotedStoreConfig);
  // Needs no waiting in the test: if the prepared restore is still running, the take waits on its
  // channel for the outcome.
  const auto state = restore();
  ASSERT_TRUE(state);
  // Only the prepared restore builds the sync service before the first start.
  EXPECT_TRUE(sync_service_started(*state));
  EXPECT_EQ(state->session_tokens->get(), (sdk::auth::SessionTokens{"syt_access", "syr_refresh"}));
}

TEST_F(PreparedRestoreTest, APreparedRestoreOfAnythingElseLetsGoOfItsStoreForThePagesRestore) {
  ASSERT_TRUE(restore());
  ASSERT_TRUE(release_store("acct"));
  // Tokens renewed since, on the same store: the prepared client must close it first.
  json renewed = kNotedSession;
  // One differing token is enough to make the sessions unequal, so the prepared outcome is dropped
  // and its store released before the usual restore opens the same one.
  renewed["accessToken"] = "syt_renewed";
  prepare_restore(driver_.runtime().executor(), noted_session_record(kNotedSession),
                  kNotedStoreConfig);
  const auto state = restore(renewed);
  ASSERT_TRUE(state);
  // No sync service yet, so this client did not come from the prepared restore.
  EXPECT_FALSE(sync_service_started(*state));
  EXPECT_EQ(state->session_tokens->get(), (sdk::auth::SessionTokens{"syt_renewed", "syr_refresh"}));
}

TEST_F(PreparedRestoreTest, ReleasingTheStoreDropsAPreparedRestoreOfIt) {
  ASSERT_TRUE(restore());
  ASSERT_TRUE(release_store("acct"));
  // Nothing waits for this restore to finish, so the release below may meet it at any stage.
  prepare_restore(driver_.runtime().executor(), noted_session_record(kNotedSession),
                  kNotedStoreConfig);
  // The store is about to be deleted: nothing prepared may hold it or be taken over later.
  ASSERT_TRUE(release_store("acct"));
  const auto state = restore();
  ASSERT_TRUE(state);
  EXPECT_FALSE(sync_service_started(*state));
}

TEST_F(PreparedRestoreTest, TheNoteOfARestoreKeepsNoSecretAndNamesOnlyAStoreThatIsThere) {
  EXPECT_FALSE(read_restore_note());
  ASSERT_TRUE(restore());
  const auto text = note_text();
  for (const char* secret : {"syt_access", "syr_refresh", "a store passphrase"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  const auto note = read_restore_note();
  ASSERT_TRUE(note);
  // Everything but the tokens has to survive the round trip through the file.
  auto expected = noted_session_record(kNotedSession);
  expected.access_token.clear();
  expected.refresh_token.reset();
  EXPECT_EQ(note->session, expected);
  // The passphrase comes back present but empty: the note records that the store has one, not what
  // it is.
  EXPECT_EQ(note->store, (records::StoreConfig{"acct", std::string(), false}));

  // Closes the store before its directory is deleted; the note itself stays, and only the missing
  // directory makes the read answer none.
  ASSERT_TRUE(release_store("acct"));
  std::filesystem::remove_all(data_.path() / "acct");
  EXPECT_FALSE(read_restore_note());  // a signed-out account's store is never made afresh
  // The first two do not parse, the third parses but is no object, and the last is an object
  // without "homeserverUrl", which throws inside the reader and is caught there.
  for (const char* damaged : {"", "not json", "[]", R"({"userId": "@ann:example.org"})"}) {
    std::ofstream(restore_note_path(), std::ios::trunc) << damaged;
    EXPECT_FALSE(read_restore_note()) << damaged;
  }
}

}  // namespace
}  // namespace halvorsine::client
