// Signing in against the run's Synapse, through the core as the page drives it: discovery,
// password sign-in, restore, sign-out, and what the program's log never shows.

#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/log_capture.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::RegisteredUser;
using test_homeserver::TestHomeserver;

// These tests sign in to a homeserver through the core's calls and check the results from outside
// with plain HTTP requests. A typical one registers a fresh user, signs in over a named store,
// keeps the session as JSON, releases the client and then hands that JSON back to restore or sign
// out. The saved session and the store's location and passphrase are what link one client to the
// next. Refusals are checked by their error code, and the last test runs most of these paths again
// while capturing the log.
const json kInvalidCredentials = error("invalidCredentials", "wrong username or password");

class SignIn : public CoreFixture {
 protected:
  // Signs `user` in by password over the store `location`; answers the client's handle.
  std::uint64_t sign_in(const RegisteredUser& user, const std::string& location,
                        const json& passphrase = nullptr) {
    // Signs in with the localpart; the test that passes a full user id makes the call itself.
    return handle_of(call("HalvorClient.loginPassword",
                          args(server_.base_url(), user.localpart, user.password, "Halvorsine test",
                               store_config(location, passphrase))));
  }

  json session(std::uint64_t client) {
    const auto answer = call("HalvorClient.session", args(), client);
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value;
  }

  // Answers the raw result instead of a handle, because several tests expect the restore to be
  // refused.
  Answer restore(const json& session, const std::string& location,
                 const json& passphrase = nullptr) {
    return call("HalvorClient.restore", args(session, store_config(location, passphrase)));
  }

  // The status of an authenticated request with `access_token`, sent as another program would.
  unsigned whoami_status(const std::string& access_token) const {
    // Bypasses the client, so the status is the server's own view of the token: 200 while it is
    // valid, 401 once it is signed out.
    return server_.request("GET", "/_matrix/client/v3/account/whoami", access_token).status;
  }

  // A password sign-in without a device id creates a device, so an unchanged count shows that none
  // took place. The token must still be valid: an error body has no `devices`, and `at` would
  // throw.
  std::size_t device_count(const std::string& access_token) const {
    const auto answer = server_.request("GET", "/_matrix/client/v3/devices", access_token);
    return answer.json().at("devices").size();
  }

  TestHomeserver server_ = TestHomeserver::from_environment();
};

TEST_F(SignIn, DiscoveryFindsTheTestHomeserverAndItsPasswordSignIn) {
  const auto info = call("HalvorClient.discover", args(server_.base_url()));
  ASSERT_TRUE(info.ok) << info.value;
  EXPECT_EQ(info.value["homeserverUrl"], server_.base_url() + "/");
  EXPECT_EQ(info.value["password"], true);
  EXPECT_EQ(info.value["oauth"], false);
  EXPECT_EQ(info.value["qrLogin"], false);
}

// Synapse speaks plain HTTP here: an address typed without a scheme is tried with https, and
// the TLS handshake would wait for an answer that never comes.
TEST_F(SignIn, DiscoveryOfThePlainServerOverHttpsSaysToUseHttp) {
  std::string address = server_.base_url();
  ASSERT_TRUE(address.starts_with("http://")) << address;
  address.replace(0, 4, "https");
  const auto info = call("HalvorClient.discover", args(address));
  ASSERT_FALSE(info.ok) << info.value;
  EXPECT_EQ(info.value["code"], "homeserver") << info.value;
  // Searches for the telling part only, so the rest of the message may vary.
  EXPECT_NE(info.value["message"].get<std::string>().find("answers plain HTTP, not HTTPS"),
            std::string::npos)
      << info.value;
}

TEST_F(SignIn, APasswordSignInAnswersAClientWhoseSessionHasARefreshToken) {
  const auto user = server_.register_user();
  const auto signed_in = call("HalvorClient.loginPassword",
                              args(server_.base_url(), user.user_id, user.password, "",
                                   store_config("acct", "correct horse battery staple")));
  const auto client = handle_of(signed_in);
  const json& props = signed_in.value["props"];
  EXPECT_EQ(props["userId"], user.user_id);
  const json& session = props["session"];
  EXPECT_EQ(session["homeserverUrl"], server_.base_url() + "/");
  EXPECT_EQ(session["userId"], user.user_id);
  EXPECT_TRUE(session["refreshToken"].is_string()) << session;
  EXPECT_FALSE(session.contains("oauthClientId"));
  // `this->` is needed because the local `session` hides the method of that name.
  EXPECT_EQ(this->session(client), session);
  EXPECT_EQ(call("HalvorClient.userId", args(), client).value, user.user_id);
  EXPECT_EQ(whoami_status(session["accessToken"]), 200u);

  // Uses a store of its own, since the client signed in above still has "acct".
  const auto wrong = call("HalvorClient.loginPassword",
                          args(server_.base_url(), user.localpart, "not the password", "Halvorsine",
                               store_config("other")));
  EXPECT_EQ(wrong.value, kInvalidCredentials);
}

TEST_F(SignIn, RestoreBringsTheSessionBackWithoutSigningInAgain) {
  const auto user = server_.register_user();
  const auto first = sign_in(user, "acct", "passphrase one");
  const json saved = session(first);
  const auto devices = device_count(saved["accessToken"]);
  // Lets go of the first client before the same store is opened again. Releasing is not signing
  // out: the saved token must still work afterwards.
  driver_.release(first);

  const auto restored = restore(saved, "acct", "passphrase one");
  const auto client = handle_of(restored);
  // The session must come back unchanged, tokens included, both in the answer's props and from the
  // client itself.
  EXPECT_EQ(restored.value["props"]["session"], saved);
  EXPECT_EQ(session(client), saved);
  EXPECT_EQ(device_count(saved["accessToken"]), devices);  // no new device: no new sign-in

  // The restored client works: it signs the session out.
  EXPECT_EQ(call("HalvorClient.logout", args(), client).value, nullptr);
  EXPECT_EQ(whoami_status(saved["accessToken"]), 401u);
  // The handle still takes calls after the sign-out: `session` answers an error, while `userId`
  // answers null.
  EXPECT_EQ(call("HalvorClient.session", args(), client).value,
            error("notSignedIn", "not signed in"));
  EXPECT_EQ(call("HalvorClient.userId", args(), client).value, nullptr);
}

TEST_F(SignIn, AStoreOpensOnlyWithItsOwnPassphrase) {
  const auto user = server_.register_user();
  const auto first = sign_in(user, "acct", "passphrase one");
  const json saved = session(first);
  driver_.release(first);

  // A wrong passphrase, an empty one and none at all must each be refused; an empty string is not
  // a way around a store that has a passphrase.
  for (const json& passphrase : {json("passphrase two"), json(""), json(nullptr)}) {
    const auto refused = restore(saved, "acct", passphrase);
    EXPECT_EQ(refused.value["code"], "homeserver") << passphrase << ": " << refused.value;
  }
  // Comes last to show that the three refused attempts left the store usable.
  handle_of(restore(saved, "acct", "passphrase one"));
}

TEST_F(SignIn, RestoreRefusesBadInputAndLocations) {
  const auto user = server_.register_user();
  const auto first = sign_in(user, "acct");
  json saved = session(first);
  driver_.release(first);

  json malformed = saved;
  // The location stays valid here, so the user id is the only thing wrong; below it is the other
  // way round.
  malformed["userId"] = "not-a-user-id";
  EXPECT_EQ(restore(malformed, "acct").value["code"], "invalidId");
  // A location has to be a single plain name: these climb out of the data directory, are empty,
  // nest a directory or name the directory itself or its parent.
  for (const std::string location : {"../acct", "", "a/b", "..", "."}) {
    EXPECT_EQ(restore(saved, location).value["code"], "homeserver") << location;
  }
  // Being refused is not enough, nothing may be left on disk either: "../acct" would land beside
  // the data directory, and "a/b" would create "a" inside it.
  EXPECT_FALSE(std::filesystem::exists(data_directory().parent_path() / "acct"));
  EXPECT_FALSE(std::filesystem::exists(data_directory() / "a"));
}

TEST_F(SignIn, AdoptingASessionLeavesTheLiveTokensAlone) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "acct");
  const json live = session(client);
  json newer = live;
  newer["accessToken"] = "syt_newer";
  // Copied from `newer`, so it differs from the live session in both token and user.
  json stranger = newer;
  stranger["userId"] = "@someone-else:example.org";
  for (const json& adopted : {newer, stranger}) {
    // Both calls answer null, the stranger's as well, so only the session read afterwards shows
    // that nothing was replaced.
    EXPECT_EQ(call("HalvorClient.adoptSession", args(adopted), client).value, nullptr);
    EXPECT_EQ(session(client), live);
  }
}

TEST_F(SignIn, AStoredSessionIsSignedOutWithoutAClient) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "acct");
  const json saved = session(client);
  driver_.release(client);

  // Called without a handle: the saved JSON alone has to be enough to reach the server and end the
  // session.
  EXPECT_EQ(call("HalvorClient.logoutSession", args(saved)).value, nullptr);
  EXPECT_EQ(whoami_status(saved["accessToken"]), 401u);
  // Signed out already: the server refuses the token.
  EXPECT_EQ(call("HalvorClient.logoutSession", args(saved)).value["errcode"], "M_UNKNOWN_TOKEN");
  json malformed = saved;
  // A malformed user id is reported under the core's own `code`, whereas the server's refusal
  // above came with an `errcode`.
  malformed["userId"] = "nobody";
  EXPECT_EQ(call("HalvorClient.logoutSession", args(malformed)).value["code"], "invalidId");
}

TEST_F(SignIn, CachedAccountDataIsReadWithoutARequest) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "acct");
  // This account never set the type, and no sync was started here. The answer is null, not an
  // error.
  EXPECT_EQ(call("HalvorClient.cachedAccountData", args("org.example.never"), client).value,
            nullptr);
}

TEST_F(SignIn, NoTokenPasswordOrPassphraseEverReachesTheLog) {
  // Long, distinctive values, so that a match in the log cannot be chance.
  const std::string passphrase = "passphrase-that-must-not-be-logged";
  const std::string wrong_password = "wrong-password-that-must-not-be-logged";
  test_homeserver::RegistrationOptions options;
  options.password = "password-that-must-not-be-logged";
  const auto user = server_.register_user(options);
  const auto other = server_.register_user();

  // Opened before the first call to the core, so the capture covers discovery and both sign-ins as
  // well.
  LogCapture capture(data_directory() / "program.log");
  call("HalvorClient.discover", args(server_.base_url()));
  const auto client = sign_in(user, "acct", passphrase);
  const json saved = session(client);
  // Failures are run on purpose, because an error message is a likely place for an input to be
  // repeated.
  EXPECT_EQ(
      call("HalvorClient.loginPassword", args(server_.base_url(), user.localpart, wrong_password,
                                              "x", store_config("other", passphrase)))
          .value,
      kInvalidCredentials);
  driver_.release(client);
  // The wrong passphrase contains the right one, so the single search for `passphrase` finds
  // either of them in the log.
  EXPECT_EQ(restore(saved, "acct", "another " + passphrase).value["code"], "homeserver");
  const auto restored = handle_of(restore(saved, "acct", passphrase));
  call("HalvorClient.cachedAccountData", args("m.push_rules"), restored);
  call("HalvorClient.adoptSession", args(saved), restored);
  EXPECT_EQ(call("HalvorClient.logout", args(), restored).value, nullptr);
  // The first account is signed out through its client, so a second one is needed to take the path
  // that signs out a stored session.
  const auto second = sign_in(other, "second", passphrase);
  const json other_session = session(second);
  driver_.release(second);
  EXPECT_EQ(call("HalvorClient.logoutSession", args(other_session)).value, nullptr);
  const std::string log = capture.finish();

  // Shows that the capture really recorded the sign-in; with an empty log the search for secrets
  // would pass without proving anything.
  EXPECT_NE(log.find("signed in as " + user.user_id), std::string::npos) << log;
  // Pairs each secret with a readable name. The tokens come from the saved sessions, since the
  // server chose them during the run.
  const std::vector<std::pair<std::string, std::string>> secrets = {
      {"the password", user.password},
      {"the wrong password", wrong_password},
      {"the passphrase", passphrase},
      {"the access token", saved["accessToken"]},
      {"the refresh token", saved["refreshToken"]},
      {"the other access token", other_session["accessToken"]},
      {"the other refresh token", other_session["refreshToken"]},
  };
  expect_no_secret_in(log, secrets);
}

}  // namespace
}  // namespace halvorsine::integration
