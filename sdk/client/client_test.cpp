/*
 * Tests a `Client` made by `ClientBuilder` against a stub homeserver and a temporary data
 * directory: restoring, password sign-in and logout, reads from the room store, and the exclusive
 * hold on an account store. The fixture builds the clients and drives their coroutines on `io_`.
 * The stub counts and keeps the requests, which lets a test prove that none was sent. A store
 * opens for one holder at a time, so tests that reopen one first drop or release the holder.
 */
#include "sdk/client/client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "sdk/client/client_builder.hpp"
#include "sdk/client/session_meta_store.hpp"
#include "sdk/client/store_release.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::client {
namespace {

using http::testing::StubRequest;
using http::testing::StubResponse;
using nlohmann::json;

constexpr const char* kAccessToken = "syt_secret_access_token";
constexpr const char* kRefreshToken = "syr_secret_refresh_token";

StubResponse answer(unsigned status, json body) {
  StubResponse response;
  response.status = status;
  response.body = body.dump();
  return response;
}

MatrixSession session_of(std::string_view user_id) {
  return {{*ids::parse_user_id(user_id), "DEVICEID"}, {kAccessToken, kRefreshToken}};
}

// Whether any file below `directory` holds `needle`.
bool any_file_holds(const std::filesystem::path& directory, const std::string& needle) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file())
      continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    if (content.find(needle) != std::string::npos)
      return true;
  }
  return false;
}

class ClientTest : public ::testing::Test {
 protected:
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return http::testing::run_task(io_, std::move(task));
  }

  store::StoreSettings settings(std::string location = "account") const {
    return {data_.path(), std::move(location), std::nullopt};
  }

  ClientBuilder builder(std::optional<store::StoreSettings> store = std::nullopt) {
    ClientBuilder builder(io_.get_executor());
    builder.homeserver_url(stub_.url("/"));
    // Zero patience makes a held store fail at once instead of after the default ten seconds; a
    // test that wants to wait sets its own.
    if (store)
      builder.store(std::move(*store)).store_patience(std::chrono::milliseconds(0));
    return builder;
  }

  std::shared_ptr<Client> build(std::optional<store::StoreSettings> store = std::nullopt) {
    auto client = run(builder(std::move(store)).build());
    // `ASSERT_*` works only in functions returning void, so a failed build throws, which
    // googletest reports as a failure.
    if (!client)
      throw std::runtime_error(client.error().message());
    return *client;
  }

  StubResponse handle(const StubRequest& request) {
    if (request.target == "/_matrix/client/v3/login") {
      // 300'000 ms is five minutes, so the token does not run out during a test.
      return answer(200, {{"user_id", "@alice:example.org"},
                          {"device_id", "NEWDEVICE"},
                          {"access_token", kAccessToken},
                          {"refresh_token", kRefreshToken},
                          {"expires_in_ms", 300'000}});
    }
    if (request.target == "/_matrix/client/v3/logout")
      return answer(200, json::object());
    return answer(404, {{"errcode", "M_UNRECOGNIZED"}});
  }

  // Members are destroyed in reverse order: `io_` goes first and the directory last, after
  // whatever might still use it.
  store::testing::TempDirectory data_;
  http::testing::StubServer stub_{[this](const StubRequest& request) { return handle(request); }};
  boost::asio::io_context io_;
};

TEST_F(ClientTest, RestoresASessionWithoutARequestAndKeepsItsTokensOutOfTheStore) {
  auto client = build(settings());
  ASSERT_TRUE(run(client->restore_session(session_of("@alice:example.org"))));
  EXPECT_EQ(client->session(), session_of("@alice:example.org"));
  EXPECT_EQ(client->user_id()->as_string(), "@alice:example.org");
  EXPECT_EQ(stub_.requests(), 0);

  // The store is held exclusively, so the client has to go before the test opens it itself.
  client.reset();
  const auto directory = data_.path() / "account";
  EXPECT_FALSE(any_file_holds(directory, kAccessToken));
  EXPECT_FALSE(any_file_holds(directory, kRefreshToken));
  auto store = store::AccountStore::open(settings());
  ASSERT_TRUE(store) << store.error();
  const auto meta = read_session_meta(**store);
  ASSERT_TRUE(meta && *meta);
  // The homeserver is recorded as the URL the builder was given, the stub's root.
  EXPECT_EQ(**meta, (StoredSessionMeta{stub_.url("/"), "@alice:example.org", "DEVICEID"}));
}

TEST_F(ClientTest, RefusesToRestoreAnotherAccountOverAStore) {
  auto client = build(settings());
  ASSERT_TRUE(run(client->restore_session(session_of("@alice:example.org"))));
  // Drops the first client so the second can open the same store; the owner's record stays on
  // disk.
  client.reset();

  auto other = build(settings());
  const auto refused = run(other->restore_session(session_of("@bob:example.org")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "this store belongs to another account");
  EXPECT_FALSE(other->session());
}

TEST_F(ClientTest, SignsInByPasswordAskingForARefreshTokenAndSignsOut) {
  auto client = build();
  ASSERT_TRUE(run(client->login_password({"alice", "correct horse", ""})));
  const auto login = json::parse(stub_.received().back().body);
  EXPECT_EQ(login["refresh_token"], true);
  EXPECT_EQ(login["initial_device_display_name"], "");
  EXPECT_EQ(login["identifier"], (json{{"type", "m.id.user"}, {"user", "alice"}}));
  const auto session = client->session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->meta.device_id, "NEWDEVICE");
  EXPECT_EQ(session->tokens.refresh_token, kRefreshToken);

  ASSERT_TRUE(run(client->logout()));
  // Checks that logout was sent with the token it ends, so the client must not drop its tokens
  // before the request.
  EXPECT_EQ(*stub_.received().back().header("Authorization"),
            std::string("Bearer ") + kAccessToken);
  EXPECT_FALSE(client->session());
  EXPECT_FALSE(client->user_id());
}

TEST_F(ClientTest, AnswersRoomsAndAccountDataFromItsRoomStoreWithoutARequest) {
  {
    // This scope closes both stores at its end; otherwise the client built below could not open
    // them.
    auto store = store::AccountStore::open(settings());
    ASSERT_TRUE(store) << store.error();
    auto rooms = rooms::RoomStore::open(std::move(*store));
    ASSERT_TRUE(rooms) << rooms.error();
    auto seeded = (*rooms)->write([](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
      if (auto joined = writer.set_membership("!joined:example.org", rooms::Membership::join);
          !joined) {
        return joined;
      }
      if (auto left = writer.set_membership("!left:example.org", rooms::Membership::leave); !left)
        return left;
      return writer.put_account_data(
          json::parse(R"({"type":"m.push_rules","content":{"global":{}}})"));
    });
    ASSERT_TRUE(seeded) << seeded.error();
  }
  auto client = build(settings());
  ASSERT_TRUE(client->room_store());
  const auto rules = run(client->stored_account_data("m.push_rules"));
  ASSERT_TRUE(rules) << rules.error();
  // `value_or("null")` turns a missing event into JSON null, which fails the comparison instead of
  // reading an empty optional.
  EXPECT_EQ(json::parse(rules->value_or("null")),
            json::parse(R"({"type":"m.push_rules","content":{"global":{}}})"));
  const auto unknown = run(client->stored_account_data("org.example.never"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(*unknown, std::nullopt);

  // Any membership counts; a room the store never held does not.
  for (const auto* id : {"!joined:example.org", "!left:example.org"}) {
    const auto room = client->room(*ids::parse_room_id(id));
    ASSERT_TRUE(room) << id;
    EXPECT_EQ(room->room_id().as_string(), id);
  }
  EXPECT_FALSE(client->room(*ids::parse_room_id("!never:example.org")));
  EXPECT_EQ(stub_.requests(), 0);

  // Shut down, the client lets go of both stores and knows no room any more.
  std::weak_ptr<rooms::RoomStore> rooms = client->room_store();
  const auto closing = client->shut_down();
  // The test holds only weak pointers, since a strong one would itself keep the stores alive.
  // Expired pointers thus show that no holder is left.
  EXPECT_TRUE(closing.expired());
  EXPECT_TRUE(rooms.expired());
  EXPECT_FALSE(client->room_store());
  EXPECT_FALSE(client->room(*ids::parse_room_id("!joined:example.org")));
  const auto after = run(client->stored_account_data("m.push_rules"));
  // After the shutdown the read still succeeds and answers nothing; it is not an error.
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, std::nullopt);
}

TEST_F(ClientTest, AClientWithoutAStoreHasNoRoomStore) {
  EXPECT_FALSE(build()->room_store());
}

TEST_F(ClientTest, TwoClientsNeverHoldOneStore) {
  auto first = build(settings());
  const auto second = run(builder(settings()).build());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, BuildError::Kind::store);

  // A build that may wait gets the store once the first client lets go of it.
  auto waiting = http::testing::spawn_task(
      io_, builder(settings()).store_patience(std::chrono::seconds(10)).build());
  // Runs the build until nothing is left for it but its wait for the store, on the blocking pool.
  io_.restart();
  // `poll` runs what is ready and returns how many handlers ran, so zero means nothing more is
  // ready.
  while (io_.poll() > 0) {
  }
  // A timeout at zero seconds means the result is not there yet: the build is still waiting.
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // `release_store` blocks this thread, so another one has to run `io_` for the build to finish.
  std::thread runner([&] {
    io_.restart();
    io_.run();
  });
  // `canonical` resolves symbolic links in the temporary path. The five seconds allowed for the
  // release lie within the ten the build will wait.
  EXPECT_TRUE(
      release_store(std::filesystem::canonical(data_.path()) / "account", std::chrono::seconds(5)));
  runner.join();
  auto reopened = waiting.get();
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_TRUE((*reopened)->has_store());
  // The first client still exists and has only lost its store.
  EXPECT_FALSE(first->has_store());
}

TEST_F(ClientTest, AnInvalidStoreLocationFailsBeforeAnythingIsCreated) {
  // The locations cover a parent path, an empty name, the data directory itself and a nested path.
  for (const std::string location : {"../escaped", "", ".", "a/b"}) {
    const auto built = run(builder(settings(location)).build());
    ASSERT_FALSE(built) << location;
    EXPECT_EQ(built.error().kind, BuildError::Kind::store) << location;
  }
  // "../escaped" would land beside the data directory and "a/b" would create "a" inside it, so
  // both places are looked at.
  EXPECT_FALSE(std::filesystem::exists(data_.path().parent_path() / "escaped"));
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "a"));
}

}  // namespace
}  // namespace halvorsine::sdk::client
