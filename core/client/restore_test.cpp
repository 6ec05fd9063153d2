/*
 * Restores an account through the same call the page makes and then looks at the result from two
 * sides: through further calls on the returned handle, and directly at the ClientState behind it.
 * The store lives in a temporary directory under the location "acct". Some tests also open that
 * store themselves, which works only while no client holds it.
 */
#include "core/client/restore.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/client/client_environment.hpp"
#include "core/client/halvor_client.hpp"
#include "core/client/store_release.hpp"
#include "core/rpc/hub.hpp"
#include "sdk/rooms/account_data_table.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::client {
namespace {

using nlohmann::json;

// A homeserver that is never asked: restore makes no request.
const json kSession = {{"homeserverUrl", "http://127.0.0.1:9/"},
                       {"userId", "@ann:example.org"},
                       {"deviceId", "DEVICE"},
                       {"accessToken", "syt_access"},
                       {"refreshToken", "syr_refresh"}};

class Restore : public ::testing::Test {
 protected:
  void SetUp() override { set_client_environment({data_.path(), {}, false}); }
  void TearDown() override { set_client_environment({}); }

  // `self` is the handle of the object the method is called on, none for a call without one. A
  // method that answers nothing gives JSON null, which the tests compare with nullptr.
  json call(const std::string& method, const json& args,
            std::optional<std::uint64_t> self = std::nullopt) {
    return json::parse(driver_.call(method, args.dump(), self).json);
  }

  // Answers the handle, or 0 when the restore failed; the failed expectation then prints the whole
  // answer. The store has no passphrase here, so tests can open it directly with none.
  std::uint64_t restore(const json& session = kSession) {
    const auto answer =
        call("HalvorClient.restore", json::array({session, {{"location", "acct"}}}));
    EXPECT_EQ(answer.value("$class", ""), "HalvorClient") << answer;
    return answer.value("$handle", std::uint64_t{0});
  }

  // The handle has to name a live HalvorClient: the result of the cast is used unchecked.
  std::shared_ptr<ClientState> state_of(std::uint64_t handle) {
    auto object =
        std::dynamic_pointer_cast<HalvorClient>(driver_.runtime().hub()->find_object(handle));
    return *object->state();
  }

  // Outlives the driver, as members are destroyed in reverse order.
  sdk::store::testing::TempDirectory data_;
  testing::CoreTestDriver driver_;
};

TEST_F(Restore, ANativeSessionComesBackWithItsTokensInTheCell) {
  const auto client = restore();
  // Equal as whole JSON, so a native session must also come back without an "oauthClientId" key.
  EXPECT_EQ(call("HalvorClient.session", json::array(), client), kSession);
  const auto state = state_of(client);
  EXPECT_TRUE(state->restored);
  EXPECT_EQ(reload_session(*state->session_tokens).value(),
            (sdk::auth::SessionTokens{"syt_access", "syr_refresh"}));
  // A default cell holds no tokens, which is the one case where a reload fails.
  EXPECT_EQ(reload_session(SessionTokensCell()).error(), "no session to reload");

  // Adopting: the same user's newer tokens go into the cell only; another user's go nowhere.
  json newer = kSession;
  newer["accessToken"] = "syt_newer";
  // Without a refresh token, adopting has to clear the old "syr_refresh" rather than keep it
  // beside the new access token.
  newer.erase("refreshToken");
  json stranger = kSession;
  stranger["userId"] = "@bob:example.org";
  stranger["accessToken"] = "syt_stranger";
  // The stranger comes second, so its tokens would show in the cell if they were wrongly taken.
  for (const json& adopted : {newer, stranger}) {
    EXPECT_EQ(call("HalvorClient.adoptSession", json::array({adopted}), client), nullptr);
  }
  EXPECT_EQ(state->session_tokens->get(), (sdk::auth::SessionTokens{"syt_newer", std::nullopt}));
  // The session still reports "syt_access": adopting fills the cell and leaves the client's live
  // tokens alone.
  EXPECT_EQ(call("HalvorClient.session", json::array(), client), kSession);
}

TEST_F(Restore, ReadsCachedAccountDataFromTheStore) {
  {
    // Seeds the store before any client exists. The block ends before the restore, so that the
    // store is closed again and the client can open it.
    auto store = sdk::store::AccountStore::open({data_.path(), "acct", std::nullopt});
    ASSERT_TRUE(store) << store.error();
    auto rooms = sdk::rooms::RoomStore::open(std::move(*store));
    ASSERT_TRUE(rooms) << rooms.error();
    auto seeded = (*rooms)->write([](sdk::rooms::RoomStoreWriter& writer) {
      auto& tx = writer.transaction();
      // The whole event is stored, while the call below answers only its "content".
      auto rules = sdk::rooms::put_account_data(
          tx, "m.push_rules", R"({"type":"m.push_rules","content":{"global":{"x":1}}})");
      if (!rules)
        return rules;
      // Stored as it is, without being parsed; the broken text comes to light only when it is read
      // back.
      return sdk::rooms::put_account_data(tx, "org.example.broken", "{");
    });
    ASSERT_TRUE(seeded) << seeded.error();
  }
  const auto client = restore();
  EXPECT_EQ(call("HalvorClient.cachedAccountData", json::array({"m.push_rules"}), client),
            json::parse(R"({"global":{"x":1}})"));
  // A type that was never stored answers null, whereas one that is stored but unreadable answers
  // an error with code "sdk".
  EXPECT_EQ(call("HalvorClient.cachedAccountData", json::array({"m.never"}), client), nullptr);
  EXPECT_EQ(call("HalvorClient.cachedAccountData", json::array({"org.example.broken"}), client)
                .value("code", ""),
            "sdk");
}

TEST_F(Restore, ReleasingTheStoreClosesItForDeletion) {
  const auto client = restore();
  // Fails because the client holds the store; this is what makes the successful open after the
  // release meaningful.
  EXPECT_FALSE(sdk::store::AccountStore::open({data_.path(), "acct", std::nullopt}));
  EXPECT_TRUE(release_store("acct"));
  // The opened store is a temporary and closes again at the end of this statement.
  EXPECT_TRUE(sdk::store::AccountStore::open({data_.path(), "acct", std::nullopt}));
  // The client object lives on without its store.
  EXPECT_EQ(call("HalvorClient.cachedAccountData", json::array({"m.push_rules"}), client), nullptr);
  // Having nothing to release counts as success, for an unknown location as well as for one that
  // points outside the data directory.
  EXPECT_TRUE(release_store("never-opened"));
  EXPECT_TRUE(release_store("../elsewhere"));
}

TEST_F(Restore, AnOAuthSessionKeepsItsClientIdAndAnswersReloadsFromTheCell) {
  json oauth = kSession;
  oauth["oauthClientId"] = "client-id";
  const auto client = restore(oauth);
  // The client id has to survive next to the tokens; its presence is also what selects the OAuth
  // path in restore_client.
  EXPECT_EQ(call("HalvorClient.session", json::array(), client), oauth);
  const auto state = state_of(client);
  EXPECT_EQ(state->client->oauth_client_id(), "client-id");
  // The OAuth reload callback calls this same function on this same cell, so this is what the
  // client would be answered.
  EXPECT_EQ(reload_session(*state->session_tokens).value(),
            (sdk::auth::SessionTokens{"syt_access", "syr_refresh"}));
}

}  // namespace
}  // namespace halvorsine::client
