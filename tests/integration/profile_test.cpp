// Presence, the own avatar and the banner against the run's Synapse, through the core as the page
// drives it: user A is the program's account, signed in through a recording loopback proxy; user B
// talks to the server by raw HTTP.

#include <string>

#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;

// Only A's client goes through the proxy, so its counts cover what the program sent and not the
// raw requests the tests make themselves. Each test gets a new proxy, and the counts start from
// zero.
class Profile : public TwoUsers {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the steps below read the server's state and both
    // accounts.
    TwoUsers::SetUp();
    // The proxy has to exist before the sign-in, since its port is part of the homeserver address
    // the client is given.
    proxy_ = std::make_unique<sdk::sync::testing::LoopbackProxy>(server_.state().port);
    client_ = handle_of(call("HalvorClient.loginPassword",
                             args("http://127.0.0.1:" + std::to_string(proxy_->port()), a_.user_id,
                                  a_.password, "Halvorsine test", store_config("a"))));
    // The server shows presence only to users who share a room.
    const std::string room =
        create_room(b_.access_token, json{{"invite", json::array({a_.user_id})}});
    // The invitation alone does not make the room shared; A also has to join, which is done by raw
    // HTTP with A's registration token.
    as(a_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  }

  Answer client_call(const std::string& method, const json& arguments) {
    return call("HalvorClient." + method, arguments, client_);
  }

  void b_sets_presence(const json& body) {
    as(b_.access_token, "PUT", build_path("/_matrix/client/v3/presence", {b_.user_id, "status"}),
       body);
  }

  // Reads with B's token, so the tests compare against what the server shows to others and not
  // against what A's client believes.
  json profile_of_a() {
    return as(b_.access_token, "GET", build_path("/_matrix/client/v3/profile", {a_.user_id}));
  }

  std::unique_ptr<sdk::sync::testing::LoopbackProxy> proxy_;
  std::uint64_t client_ = 0;
};

TEST_F(Profile, PresenceOfOthersReadsTheirStateAndStatusAndNullWhenUnknowable) {
  b_sets_presence({{"presence", "unavailable"}, {"status_msg", "At lunch"}});
  auto read = client_call("presence", args(b_.user_id));
  // Stops the test on a failure, because the at() calls below would throw on a value without these
  // fields.
  ASSERT_TRUE(read.ok) << read.value;
  EXPECT_EQ(read.value.at("state"), "unavailable");
  EXPECT_EQ(read.value.at("statusMsg"), "At lunch");
  EXPECT_FALSE(read.value.at("currentlyActive").get<bool>());

  // An emptied status message reads as none, not as an empty text.
  b_sets_presence({{"presence", "online"}, {"status_msg", ""}});
  read = client_call("presence", args(b_.user_id));
  ASSERT_TRUE(read.ok) << read.value;
  EXPECT_EQ(read.value.at("state"), "online");
  EXPECT_TRUE(read.value.at("statusMsg").is_null()) << read.value;

  // Takes everything after the first colon, so a port stays in the name: "@b:localhost:8448" gives
  // "localhost:8448".
  const std::string server = b_.user_id.substr(b_.user_id.find(':') + 1);
  // One id is malformed, the other well formed but without an account. Both must succeed with
  // null, whereas userProfile and banner fail with "invalidId" on a malformed id.
  for (const std::string& id : {std::string("not a user id"), "@nobody-here:" + server}) {
    const auto unknown = client_call("presence", args(id));
    EXPECT_TRUE(unknown.ok && unknown.value.is_null()) << id << ": " << unknown.value;
  }
}

TEST_F(Profile, ProfilesCarryNameAvatarStatusAndPresence) {
  as(b_.access_token, "PUT", build_path("/_matrix/client/v3/profile", {b_.user_id, "displayname"}),
     {{"displayname", "Bea"}});
  // The body repeats the field's name as its key, as for displayname. The blanks around the text
  // are there to show that reading trims them.
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/profile", {b_.user_id, "org.halvorsine.status"}),
     {{"org.halvorsine.status", {{"text", "  On the ferry  "}}}});
  b_sets_presence({{"presence", "unavailable"}});

  const auto other = client_call("userProfile", args(b_.user_id));
  ASSERT_TRUE(other.ok) << other.value;
  EXPECT_EQ(other.value.at("displayName"), "Bea");
  EXPECT_TRUE(other.value.at("avatarUrl").is_null());
  EXPECT_EQ(other.value.at("customStatus").at("text"), "On the ferry");
  // No expiry was sent with the status, and the field must still be present, as null.
  EXPECT_TRUE(other.value.at("customStatus").at("expiresAt").is_null());
  EXPECT_EQ(other.value.at("presence").at("state"), "unavailable");
  EXPECT_EQ(other.value.at("isIgnored"), false);

  // A has set no status, so the own profile covers the null case that B's profile above does not.
  const auto own = client_call("ownProfile", args());
  ASSERT_TRUE(own.ok) << own.value;
  EXPECT_EQ(own.value.at("userId"), a_.user_id);
  EXPECT_TRUE(own.value.at("customStatus").is_null());

  const auto invalid = client_call("userProfile", args("not a user id"));
  EXPECT_FALSE(invalid.ok);
  EXPECT_EQ(invalid.value.value("code", ""), "invalidId") << invalid.value;
}

TEST_F(Profile, OwnPresenceIsPublishedAndTheProbeLeavesTheChoiceAlone) {
  auto set = client_call("setPresence", args("unavailable", "Writing"));
  ASSERT_TRUE(set.ok) << set.value;
  // Reading with B's token shows that the choice reached the server and was not merely kept in the
  // client.
  const auto seen =
      as(b_.access_token, "GET", build_path("/_matrix/client/v3/presence", {a_.user_id, "status"}));
  EXPECT_EQ(seen.value("presence", ""), "unavailable");
  EXPECT_EQ(seen.value("status_msg", ""), "Writing");

  const auto supported = client_call("presenceSupported", args());
  ASSERT_TRUE(supported.ok) << supported.value;
  EXPECT_EQ(supported.value, true);
  // Read after the probe on purpose: a probe that published a state of its own to test the server
  // would show up here as something other than "unavailable".
  const auto after = client_call("presence", args(a_.user_id));
  EXPECT_EQ(after.value.at("state"), "unavailable") << after.value;

  // A chosen "offline" after having been online stays offline through the probe, which still
  // finds presence kept (the server knows when the user was last active).
  ASSERT_TRUE(client_call("setPresence", args("online", "")).ok);
  // The online state just before matters: it gives the server a time of last activity, which the
  // probe below relies on while the user is offline.
  ASSERT_TRUE(client_call("setPresence", args("offline", "")).ok);
  const auto again = client_call("presenceSupported", args());
  ASSERT_TRUE(again.ok) << again.value;
  EXPECT_EQ(again.value, true);
  EXPECT_EQ(client_call("presence", args(a_.user_id)).value.at("state"), "offline");
}

TEST_F(Profile, OwnAvatarIsUploadedSetAndRemoved) {
  // A type text that is no MIME type is sent as PNG rather than refused.
  const testing::Bytes image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Goes to the driver directly because client_call has no way to pass binary data. The "$bytes"
  // entry in the arguments refers to the buffer handed over beside them.
  const auto answer = driver_.call(
      "HalvorClient.setAvatar", args(json{{"$bytes", 0}}, "not a type").dump(), client_, {image});
  ASSERT_TRUE(answer.ok) << answer.json;
  const auto uri = json::parse(answer.json);
  ASSERT_TRUE(uri.is_string() && uri.get<std::string>().starts_with("mxc://")) << uri;
  // The address returned to the page must be the one the server now publishes, which covers the
  // upload and the profile change together.
  EXPECT_EQ(profile_of_a().value("avatar_url", ""), uri.get<std::string>());
  // Exactly one request carries the PNG type, so the unusable type text was replaced before the
  // upload.
  EXPECT_EQ(proxy_->sent_count("Content-Type: image/png"), 1u);

  const auto removed = client_call("removeAvatar", args());
  ASSERT_TRUE(removed.ok && removed.value.is_null()) << removed.value;
  // Removal must take the key out of the profile; an empty address left behind would fail here.
  EXPECT_FALSE(profile_of_a().contains("avatar_url")) << profile_of_a();
}

TEST_F(Profile, OwnBannerIsSetReadByOthersAndRemoved) {
  const testing::Bytes image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The type is null here, where the avatar test passes an unusable text; both end up as PNG.
  const auto set = driver_.call("HalvorClient.setBanner", args(json{{"$bytes", 0}}, nullptr).dump(),
                                client_, {image});
  ASSERT_TRUE(set.ok) << set.json;
  // A missing field reads as an empty text, which then fails the prefix check below with the whole
  // profile in the message.
  const auto field = profile_of_a().value("m.banner_url", "");
  EXPECT_TRUE(field.starts_with("mxc://")) << profile_of_a();
  EXPECT_EQ(proxy_->sent_count("Content-Type: image/png"), 1u);
  EXPECT_EQ(client_call("banner", args(a_.user_id)).value, field);
  // B never set a banner, so a valid user without one reads as null and not as an error.
  EXPECT_TRUE(client_call("banner", args(b_.user_id)).value.is_null());

  // There is no separate removal call as there is for the avatar: setting null in place of the
  // bytes clears the banner.
  const auto removed = client_call("setBanner", args(nullptr, nullptr));
  ASSERT_TRUE(removed.ok) << removed.value;
  EXPECT_FALSE(profile_of_a().contains("m.banner_url")) << profile_of_a();
  EXPECT_TRUE(client_call("banner", args(a_.user_id)).value.is_null());

  const auto invalid = client_call("banner", args("no id"));
  EXPECT_FALSE(invalid.ok);
  EXPECT_EQ(invalid.value.value("code", ""), "invalidId") << invalid.value;
}

}  // namespace
}  // namespace halvorsine::integration
