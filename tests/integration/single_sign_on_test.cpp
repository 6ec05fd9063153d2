// Single sign-on through the core as the page drives it: the core hands out the homeserver's
// SSO address, the browser (walked here by plain HTTP) signs in at a real OpenID provider behind
// Synapse and comes back with a real login token, and `PendingLogin.finish` turns that into a
// signed-in client, once.

#include <boost/url/parse.hpp>

#include "tests/homeserver/browser_walk.hpp"
#include "tests/homeserver/private_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::PrivateHomeserver;
using test_homeserver::sign_in_through_provider;
using test_homeserver::TestHomeserver;

// Where the program's loopback listener would wait; nothing listens, the walk stops before it.
const std::string kRedirect = "http://127.0.0.1:9/callback";

class SingleSignOn : public CoreFixture {
 protected:
  // Starts a sign-in and answers the `PendingLogin` object (handle and props).
  json start(const std::string& homeserver, const std::string& location, const json& provider) {
    const auto started = call("HalvorClient.startSsoLogin",
                              args(homeserver, store_config(location), kRedirect, provider));
    EXPECT_TRUE(started.ok) << started.value;
    EXPECT_EQ(started.value.value("$class", ""), "PendingLogin") << started.value;
    return started.value;
  }

  static std::uint64_t handle(const json& object) {
    return object.value("$handle", std::uint64_t{0});
  }

  Answer finish(const json& pending, const std::string& redirect, const std::string& device) {
    return call("PendingLogin.finish", args(redirect, device), handle(pending));
  }
};

// Every character of `text` as a percent escape.
std::string fully_escaped(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : text)
    escaped += {'%', kDigits[c >> 4], kDigits[c & 15]};
  return escaped;
}

TEST_F(SingleSignOn, TheProvidersLoginTokenSignsInOnceForEitherEntry) {
  PrivateHomeserver homeserver({.single_sign_on = true});
  const auto& server = homeserver.server();
  const auto& sso = homeserver.single_sign_on();

  // The chosen provider is one path segment after the redirect endpoint.
  const json pending = start(server.base_url(), "sso", sso.provider_id);
  const std::string url = pending["props"]["url"];
  EXPECT_EQ(url, server.base_url() + "/_matrix/client/v3/login/sso/redirect/" + sso.provider_id +
                     "?redirectUrl=http%3A%2F%2F127.0.0.1%3A9%2Fcallback");
  EXPECT_EQ(call("PendingLogin.url", args(), handle(pending)).value, url);

  const std::string back = sign_in_through_provider(url, kRedirect, sso.login, sso.password);
  const auto signed_in = finish(pending, back, "Halvorsine SSO");
  const auto client = handle_of(signed_in);
  const std::string user_id = server.user_id(sso.login);
  EXPECT_EQ(signed_in.value["props"]["userId"], user_id);
  const json session = signed_in.value["props"]["session"];
  EXPECT_EQ(session["homeserverUrl"], server.base_url() + "/");
  EXPECT_FALSE(session.contains("refreshToken")) << "none was asked for";
  EXPECT_FALSE(session.contains("oauthClientId"));
  const auto devices = server.request("GET", "/_matrix/client/v3/devices",
                                      session["accessToken"].get<std::string>());
  ASSERT_EQ(devices.status, 200u) << devices.body;
  bool named = false;
  const json device_list = devices.json();
  for (const auto& device : device_list["devices"])
    named = named || (device["device_id"] == session["deviceId"] &&
                      device.value("display_name", "") == "Halvorsine SSO");
  EXPECT_TRUE(named) << devices.body;
  EXPECT_EQ(call("HalvorClient.session", args(), client).value, session);

  // Spent: a second finish is refused, abort is no error, the URL stays.
  EXPECT_EQ(finish(pending, back, "again").value, error("sdk", "this sign-in already finished"));
  EXPECT_EQ(call("PendingLogin.abort", args(), handle(pending)).value, nullptr);
  EXPECT_EQ(call("PendingLogin.url", args(), handle(pending)).value, url);

  // The server's own choice, and a token written wholly in percent escapes.
  const json generic = start(server.base_url(), "sso-generic", nullptr);
  const std::string generic_url = generic["props"]["url"];
  EXPECT_EQ(generic_url, server.base_url() + "/_matrix/client/v3/login/sso/redirect" +
                             "?redirectUrl=http%3A%2F%2F127.0.0.1%3A9%2Fcallback");
  const std::string second_back =
      sign_in_through_provider(generic_url, kRedirect, sso.login, sso.password);
  const auto parsed = boost::urls::parse_uri(second_back);
  ASSERT_TRUE(parsed) << second_back;
  std::string token;
  for (const auto& param : parsed->params())
    if (param.key == "loginToken")
      token = param.value;
  ASSERT_FALSE(token.empty()) << second_back;
  const auto escaped = finish(generic, kRedirect + "?loginToken=" + fully_escaped(token), "");
  handle_of(escaped);
  EXPECT_EQ(escaped.value["props"]["userId"], user_id);
  EXPECT_NE(escaped.value["props"]["session"]["deviceId"], session["deviceId"]);
}

TEST_F(SingleSignOn, ARedirectWithoutAUsableTokenFailsAndSpendsTheSignIn) {
  const TestHomeserver server = TestHomeserver::from_environment();
  struct Case {
    std::string redirect;
    json error;
  };
  const std::vector<Case> cases = {
      {kRedirect + "?logintoken=syl_abc", error("sdk", "the redirect carries no login token")},
      {kRedirect, error("sdk", "the redirect carries no login token")},
      {"/callback?loginToken=syl_abc", error("invalidId", "invalid identifier: url: ")},
  };
  for (const auto& c : cases) {
    const json pending = start(server.base_url(), "sso-refused", "oidc-test");
    auto failed = finish(pending, c.redirect, "");
    ASSERT_FALSE(failed.ok) << c.redirect;
    // The parser's own description follows "url: ".
    if (c.error["code"] == "invalidId")
      failed.value["message"] = failed.value["message"].get<std::string>().substr(0, 25);
    EXPECT_EQ(failed.value, c.error) << c.redirect;
    EXPECT_EQ(finish(pending, kRedirect + "?loginToken=syl_abc", "").value,
              error("sdk", "this sign-in already finished"))
        << c.redirect;
    EXPECT_EQ(call("PendingLogin.abort", args(), handle(pending)).value, nullptr);
  }

  // A token the server does not know (here a bare "+" that reads as a blank) is the server's
  // refusal, as an `sdk` error with the server's text.
  const json pending = start(server.base_url(), "sso-refused", "oidc-test");
  const auto refused = finish(pending, kRedirect + "?loginToken=syl+abc", "");
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.value["code"], "sdk") << refused.value;
  EXPECT_FALSE(refused.value.contains("errcode")) << refused.value;

  // Abandoned before the browser came back: spent, the URL stays.
  const json abandoned = start(server.base_url(), "sso-abandoned", nullptr);
  EXPECT_EQ(call("PendingLogin.abort", args(), handle(abandoned)).value, nullptr);
  EXPECT_EQ(call("PendingLogin.abort", args(), handle(abandoned)).value, nullptr);
  EXPECT_EQ(call("PendingLogin.url", args(), handle(abandoned)).value, abandoned["props"]["url"]);
  EXPECT_EQ(finish(abandoned, kRedirect + "?loginToken=syl_abc", "").value,
            error("sdk", "this sign-in already finished"));
}

TEST_F(SingleSignOn, AnUnreachableHomeserverFailsBeforeAnyBrowserStep) {
  const auto started =
      call("HalvorClient.startSsoLogin",
           args("http://127.0.0.1:9", store_config("sso-none"), kRedirect, nullptr));
  ASSERT_FALSE(started.ok);
  EXPECT_EQ(started.value["code"], "homeserver") << started.value;
}

}  // namespace
}  // namespace halvorsine::integration
