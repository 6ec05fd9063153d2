// Sign-in through the homeserver's OAuth 2.0 authorization server as the page drives it: the
// core registers the program at a real authorization server (oidc-provider) that a real Synapse
// delegates sign-in to, the browser (walked here by plain HTTP) signs in there and comes back
// with a code, and `PendingLogin.finish` turns it into a session that Synapse accepts, refreshes
// at the authorization server and ends by revoking its tokens.

#include <boost/url/parse.hpp>
#include <map>

#include "tests/homeserver/browser_walk.hpp"
#include "tests/homeserver/private_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::BrowserWalk;
using test_homeserver::PrivateHomeserver;
using test_homeserver::sign_in_through_provider;
using test_homeserver::TestHomeserver;

// Where the program's loopback listener would wait; nothing listens, the walk stops before it.
const std::string kOAuthRedirect = "http://127.0.0.1:9/callback";
const json kOAuthAppInfo = {{"name", "Halvorsine"}, {"clientUri", "https://halvorsine.test/"}};
// Short enough that a test sees the session renewed; the renewal comes a fifth of it early.
constexpr std::chrono::seconds kOAuthTokenLifetime{10};

std::map<std::string, std::string> oauth_query_of(const std::string& url) {
  const auto parsed = boost::urls::parse_uri(url);
  EXPECT_TRUE(parsed) << url;
  std::map<std::string, std::string> query;
  if (parsed) {
    for (const auto& param : parsed->params())
      query.emplace(param.key, param.value);
  }
  return query;
}

class OAuthSignIn : public CoreFixture {
 protected:
  Answer start(const std::string& homeserver, const std::string& location,
               const std::string& redirect, const json& create_account = nullptr,
               const json& known_client_ids = nullptr) {
    return call("HalvorClient.startOAuthLogin",
                args(homeserver, store_config(location), redirect, kOAuthAppInfo, create_account,
                     known_client_ids));
  }

  // A started sign-in's object (handle and props); fails the test when it did not start.
  json started(const std::string& homeserver, const std::string& location,
               const json& known_client_ids = nullptr) {
    const auto answer = start(homeserver, location, kOAuthRedirect, nullptr, known_client_ids);
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("$class", ""), "PendingLogin") << answer.value;
    return answer.value;
  }

  static std::uint64_t handle(const json& object) {
    return object.value("$handle", std::uint64_t{0});
  }

  Answer finish(const json& pending, const std::string& redirect) {
    return call("PendingLogin.finish", args(redirect, "unused"), handle(pending));
  }

  // The next "refreshed" session that `listener` receives after `seen` events.
  json next_refreshed(std::uint64_t listener, std::size_t seen) {
    const auto events = driver_.wait_for_events(listener, seen + 1, 90s);
    EXPECT_GT(events.size(), seen);
    if (events.size() <= seen)
      return nullptr;
    const auto event = json::parse(events[seen]);
    EXPECT_EQ(event.at("type"), "refreshed") << event;
    return event.value("session", json());
  }

  static unsigned whoami_status(const TestHomeserver& server, const json& session) {
    return server
        .request("GET", "/_matrix/client/v3/account/whoami",
                 session.at("accessToken").get<std::string>())
        .status;
  }
};

TEST_F(OAuthSignIn, SignsInRefreshesRestoresAndSignsOutByRevoking) {
  PrivateHomeserver homeserver({.access_token_lifetime = kOAuthTokenLifetime, .oauth = true});
  const auto& server = homeserver.server();
  const auto& oauth = homeserver.oauth();

  // The authorization request: PKCE, a state, the API and one device, the loopback port kept.
  const json pending = started(server.base_url(), "oauth");
  const std::string url = pending["props"]["url"];
  EXPECT_TRUE(url.starts_with(oauth.issuer + "/")) << url;
  auto request = oauth_query_of(url);
  EXPECT_EQ(request["response_type"], "code");
  EXPECT_EQ(request["redirect_uri"], kOAuthRedirect);
  EXPECT_EQ(request["code_challenge_method"], "S256");
  EXPECT_FALSE(request["code_challenge"].empty());
  EXPECT_FALSE(request["state"].empty());
  EXPECT_FALSE(request.contains("prompt"));
  EXPECT_TRUE(
      request["scope"].starts_with("urn:matrix:org.matrix.msc2967.client:api:* "
                                   "urn:matrix:org.matrix.msc2967.client:device:"))
      << request["scope"];
  const std::string client_id = request["client_id"];
  ASSERT_FALSE(client_id.empty());

  const std::string back =
      sign_in_through_provider(url, kOAuthRedirect, oauth.login, oauth.password);
  EXPECT_EQ(oauth_query_of(back)["state"], request["state"]);
  const auto signed_in = finish(pending, back);
  const auto client = handle_of(signed_in);
  EXPECT_EQ(signed_in.value["props"]["userId"], server.user_id(oauth.login));
  const json session = signed_in.value["props"]["session"];
  EXPECT_EQ(session["oauthClientId"], client_id);
  EXPECT_TRUE(session.contains("refreshToken")) << "the program always asks for refresh";
  EXPECT_EQ(session["deviceId"], request["scope"].substr(request["scope"].rfind(':') + 1));
  const auto who = server.request("GET", "/_matrix/client/v3/account/whoami",
                                  session["accessToken"].get<std::string>());
  ASSERT_EQ(who.status, 200u) << who.body;
  EXPECT_EQ(who.json()["device_id"], session["deviceId"]);
  EXPECT_EQ(finish(pending, back).value, error("sdk", "this sign-in already finished"));
  EXPECT_EQ(call("PendingLogin.abort", args(), handle(pending)).value, nullptr);

  // The token runs out: the client renews it at the authorization server by itself.
  EXPECT_EQ(call("HalvorClient.watchSession", args(1), client).value, nullptr);
  EXPECT_EQ(call("HalvorClient.startSync", args(), client).value, nullptr);
  const json renewed = next_refreshed(1, 0);
  EXPECT_EQ(call("HalvorClient.stopSync", args(), client).value, nullptr);
  ASSERT_TRUE(renewed.is_object());
  EXPECT_NE(renewed["accessToken"], session["accessToken"]);
  EXPECT_EQ(renewed["oauthClientId"], client_id);
  EXPECT_EQ(renewed["deviceId"], session["deviceId"]);
  EXPECT_EQ(whoami_status(server, renewed), 200u);

  // Brought back in another window: the same session, renewed once its token runs out again.
  const json latest = call("HalvorClient.session", args(), client).value;
  const auto restored = handle_of(call("HalvorClient.restore", args(latest, store_config("back"))));
  EXPECT_EQ(call("HalvorClient.session", args(), restored).value, latest);
  EXPECT_EQ(call("HalvorClient.watchSession", args(2), restored).value, nullptr);
  ASSERT_TRUE(poll_until([&] { return whoami_status(server, latest) == 401u; }, 60s));
  EXPECT_EQ(call("HalvorClient.startSync", args(), restored).value, nullptr);
  const json restored_renewed = next_refreshed(2, 0);
  EXPECT_EQ(call("HalvorClient.stopSync", args(), restored).value, nullptr);
  ASSERT_TRUE(restored_renewed.is_object());
  EXPECT_EQ(restored_renewed["oauthClientId"], client_id);
  EXPECT_EQ(whoami_status(server, restored_renewed), 200u);

  // Signing out revokes the tokens: the homeserver stops taking them.
  const json last = call("HalvorClient.session", args(), restored).value;
  EXPECT_EQ(call("HalvorClient.logout", args(), restored).value, nullptr);
  EXPECT_TRUE(poll_until([&] { return whoami_status(server, last) == 401u; }, 30s));
}

TEST_F(OAuthSignIn, KnownClientIdsSpareTheRegistrationAndUnusableOnesAreDropped) {
  PrivateHomeserver homeserver({.oauth = true});
  const auto& server = homeserver.server();
  const auto& oauth = homeserver.oauth();
  const std::string registered =
      oauth_query_of(started(server.base_url(), "first")["props"]["url"])["client_id"];

  struct Case {
    std::string name;
    json known;
    bool reused;
  };
  const std::vector<Case> cases = {
      {"by the homeserver's URL", {{server.base_url() + "/", registered}}, true},
      {"by the issuer", {{oauth.issuer, registered}}, true},
      {"under keys that are no URL", {{"not a url", registered}, {"/relative", registered}}, false},
  };
  int attempt = 0;
  for (const auto& c : cases) {
    const auto location = "again-" + std::to_string(++attempt);
    const auto client_id =
        oauth_query_of(started(server.base_url(), location, c.known)["props"]["url"])["client_id"];
    if (c.reused)
      EXPECT_EQ(client_id, registered) << c.name;
    else
      EXPECT_NE(client_id, registered) << c.name;
  }
}

TEST_F(OAuthSignIn, RedirectsRegisterAsTheirKindAndTheServerTakesTheRequest) {
  PrivateHomeserver homeserver({.oauth = true});
  const auto& server = homeserver.server();
  // Each registered redirect must let the request with the full redirect through to the
  // provider's sign-in page: a loopback one registered without its port, the others unchanged.
  int kind = 0;
  for (const std::string redirect :
       {"http://127.0.0.1:45678/callback", "http://[::1]:45678/callback",
        "http://localhost:45678/callback", "https://app.halvorsine.test:8443/callback",
        "io.halvorsine.app:/callback"}) {
    const auto answer = start(server.base_url(), "redirects-" + std::to_string(++kind), redirect);
    ASSERT_TRUE(answer.ok) << redirect << ": " << answer.value;
    const std::string url = answer.value["props"]["url"];
    EXPECT_EQ(oauth_query_of(url)["redirect_uri"], redirect);
    BrowserWalk walk("io.halvorsine.app:");
    const auto page = walk.open(url);
    EXPECT_EQ(page.page.status, 200u) << redirect << ": " << page.page.body.substr(0, 300);
    EXPECT_NE(page.page.body.find("<h1>Sign in</h1>"), std::string::npos)
        << redirect << ": " << page.page.body.substr(0, 300);
  }

  // Account creation first only when asked for.
  const auto create = start(server.base_url(), "create", kOAuthRedirect, true);
  ASSERT_TRUE(create.ok) << create.value;
  EXPECT_EQ(oauth_query_of(create.value["props"]["url"])["prompt"], "create");
  const auto plain = start(server.base_url(), "plain", kOAuthRedirect, false);
  EXPECT_FALSE(oauth_query_of(plain.value["props"]["url"]).contains("prompt"));

  // A relative redirect is refused, after the store was opened.
  const auto relative = start(server.base_url(), "relative", "/callback");
  ASSERT_FALSE(relative.ok);
  EXPECT_EQ(relative.value["code"], "invalidId") << relative.value;
  EXPECT_TRUE(std::filesystem::exists(data_directory() / "relative"));
}

TEST_F(OAuthSignIn, AnErrorOrAForeignStateSpendsTheSignIn) {
  PrivateHomeserver homeserver({.oauth = true});
  const auto& server = homeserver.server();
  const auto& oauth = homeserver.oauth();

  // The user declined at the server: refused, and spent.
  const json declined = started(server.base_url(), "declined");
  const auto state = oauth_query_of(declined["props"]["url"])["state"];
  const auto refused = finish(declined, kOAuthRedirect + "?error=access_denied&state=" + state);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.value["code"], "sdk");
  EXPECT_NE(refused.value["message"].get<std::string>().find("access_denied"), std::string::npos)
      << refused.value;
  EXPECT_EQ(finish(declined, kOAuthRedirect + "?code=x&state=" + state).value,
            error("sdk", "this sign-in already finished"));

  // A real code under another sign-in's state is refused without being exchanged.
  const json pending = started(server.base_url(), "foreign");
  const std::string back = sign_in_through_provider(pending["props"]["url"], kOAuthRedirect,
                                                    oauth.login, oauth.password);
  const auto code = oauth_query_of(back)["code"];
  const auto foreign = finish(pending, kOAuthRedirect + "?code=" + code + "&state=another");
  ASSERT_FALSE(foreign.ok);
  EXPECT_EQ(foreign.value["code"], "sdk");
  EXPECT_NE(foreign.value["message"].get<std::string>().find("state"), std::string::npos)
      << foreign.value;
  EXPECT_EQ(finish(pending, back).value, error("sdk", "this sign-in already finished"));
}

}  // namespace
}  // namespace halvorsine::integration
