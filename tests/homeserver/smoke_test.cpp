// Checks that the run's throwaway homeserver is up and that the test-side helpers can act on it:
// users register, talk to each other, and an admin is an admin.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/homeserver/test_homeserver.hpp"

namespace halvorsine::test_homeserver {
namespace {

using nlohmann::json;

constexpr const char* kRooms = "/_matrix/client/v3/rooms";

class HomeserverSmoke : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this is read anew each time and tests share
  // no object, though they may talk to the same server.
  TestHomeserver server = TestHomeserver::from_environment();
};

TEST_F(HomeserverSmoke, VersionsEndpointAnswers) {
  const auto response = server.request("GET", "/_matrix/client/versions");
  ASSERT_EQ(response.status, 200u) << response.body;
  const auto versions = response.json().at("versions");
  ASSERT_TRUE(versions.is_array());
  EXPECT_FALSE(versions.empty());
}

TEST_F(HomeserverSmoke, RegisteredUserCanLogInWithItsPassword) {
  RegistrationOptions options;
  // The process id keeps test processes that run at the same time from asking for the same name.
  options.localpart = "chosen-" + std::to_string(::getpid());
  options.password = "a password with spaces";
  const auto user = server.register_user(options);
  EXPECT_EQ(user.user_id, server.user_id(options.localpart));
  EXPECT_FALSE(user.access_token.empty());
  EXPECT_FALSE(user.device_id.empty());

  // Shows that the token from the registration works and belongs to this user, before the password
  // is tried.
  const auto whoami = server.request("GET", "/_matrix/client/v3/account/whoami", user.access_token);
  ASSERT_EQ(whoami.status, 200u) << whoami.body;
  EXPECT_EQ(whoami.json().at("user_id"), user.user_id);

  const json login = {
      {"type", "m.login.password"},
      {"identifier", {{"type", "m.id.user"}, {"user", user.localpart}}},
      {"password", user.password},
  };
  // The empty braces stand where other calls pass a token: the credentials are in the body.
  const auto response = server.request("POST", "/_matrix/client/v3/login", {}, login);
  ASSERT_EQ(response.status, 200u) << response.body;
  EXPECT_EQ(response.json().at("user_id"), user.user_id);
}

TEST_F(HomeserverSmoke, InvitedUserJoinsAndReadsTheMessage) {
  // Both users are new, so the room and its events belong to this test alone.
  const auto alice = server.register_user();
  const auto bob = server.register_user();

  // This preset makes the room invite-only, so the invitation has to precede Bob's join.
  const auto created = server.request("POST", "/_matrix/client/v3/createRoom", alice.access_token,
                                      json{{"preset", "private_chat"}, {"name", "smoke"}});
  ASSERT_EQ(created.status, 200u) << created.body;
  const auto room_id = created.json().at("room_id").get<std::string>();

  const auto invited = server.request("POST", build_path(kRooms, {room_id, "invite"}),
                                      alice.access_token, json{{"user_id", bob.user_id}});
  ASSERT_EQ(invited.status, 200u) << invited.body;

  // Sent before Bob joins on purpose: the preset shares history, so he must still be able to read
  // it. "t1" is the transaction id, which needs to be unique only for Alice's device, and that is
  // new.
  const auto sent =
      server.request("PUT", build_path(kRooms, {room_id, "send", "m.room.message", "t1"}),
                     alice.access_token, json{{"msgtype", "m.text"}, {"body", "hi Bob"}});
  ASSERT_EQ(sent.status, 200u) << sent.body;
  const auto event_id = sent.json().at("event_id").get<std::string>();

  const auto joined = server.request("POST", build_path(kRooms, {room_id, "join"}),
                                     bob.access_token, json::object());
  ASSERT_EQ(joined.status, 200u) << joined.body;

  // "dir=b" reads from the newest event backwards, and 50 exceeds the few events of a new room, so
  // one page is enough. The query is appended after build_path(), which would escape its "?".
  const auto messages = server.request(
      "GET", build_path(kRooms, {room_id, "messages"}) + "?dir=b&limit=50", bob.access_token);
  ASSERT_EQ(messages.status, 200u) << messages.body;
  // `auto` copies the array out of the temporary JSON value, so the iterators below stay valid.
  const auto chunk = messages.json().at("chunk");
  const auto found = std::find_if(chunk.begin(), chunk.end(), [&](const json& event) {
    // The default "" lets an event without an id count as no match instead of throwing.
    return event.value("event_id", "") == event_id;
  });
  // Has to be an ASSERT: the lines below dereference the iterator.
  ASSERT_NE(found, chunk.end()) << messages.body;
  EXPECT_EQ(found->at("sender"), alice.user_id);
  EXPECT_EQ(found->at("content").at("body"), "hi Bob");
}

TEST_F(HomeserverSmoke, OnlyTheAdminUserReachesTheAdminApi) {
  const auto admin = server.register_admin();
  const auto plain = server.register_user();
  // The same target serves both callers, so the token alone decides between 200 and 403.
  const auto target = build_path("/_synapse/admin/v2/users", {plain.user_id});

  const auto as_admin = server.request("GET", target, admin.access_token);
  ASSERT_EQ(as_admin.status, 200u) << as_admin.body;
  EXPECT_EQ(as_admin.json().at("name"), plain.user_id);
  // The flag describes the user asked about, not the admin who asks. The next request checks the
  // opposite value on the admin's own account.
  EXPECT_EQ(as_admin.json().at("admin"), false);

  const auto self = server.request("GET", build_path("/_synapse/admin/v2/users", {admin.user_id}),
                                   admin.access_token);
  ASSERT_EQ(self.status, 200u) << self.body;
  EXPECT_EQ(self.json().at("admin"), true);

  // 403 rather than 401: the token is valid, but its user lacks the right.
  EXPECT_EQ(server.request("GET", target, plain.access_token).status, 403u);
}

TEST(PathEncoding, EscapesEverythingButUnreservedCharacters) {
  struct Case {
    const char* segment;
    const char* encoded;
  };
  // Covers reserved characters, the percent sign itself, a space and a plus, and bytes above 0x7F,
  // which are escaped one by one. "." and ".." are escaped whole, while "..." is an ordinary name
  // and stays as it is.
  const Case cases[] = {
      {"!room:127.0.0.1:8448", "%21room%3A127.0.0.1%3A8448"},
      {"$event/with?odd#chars%", "%24event%2Fwith%3Fodd%23chars%25"},
      {"a b+c", "a%20b%2Bc"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"A-z_0.9~", "A-z_0.9~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.segment), c.encoded) << c.segment;
  }
  // The prefix keeps its slash, while the "!" and ":" inside a segment are escaped.
  EXPECT_EQ(build_path("/p", {"!r:s", "send"}), "/p/%21r%3As/send");
}

}  // namespace
}  // namespace halvorsine::test_homeserver
