// The login endpoints against canned answers: what goes on the wire and how answers are read.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "sdk/api/login.hpp"
#include "sdk/api/sso_redirect.hpp"
#include "sdk/api/testing/canned_answers.hpp"
#include "sdk/api/testing/stub_api.hpp"

namespace halvorsine::sdk::api {
namespace {

using http::testing::StubRequest;
using nlohmann::json;
using testing::answer;
using testing::is_local_failure;
using testing::ok;
using testing::StubApi;

// Covers a full answer: every optional field is present, so each one's path from JSON key to
// struct member is checked, including the nested `well_known` address and the lifetime, where
// 300000 in `expires_in_ms` must come out as 300000 milliseconds.
TEST(LoginApi, SendsAPasswordLoginForAUserAndReadsTheSession) {
  StubApi api([](const StubRequest&) {
    return ok({{"user_id", "@alice:example.org"},
               {"access_token", "syt_access"},
               {"device_id", "DEVICE"},
               {"refresh_token", "syr_refresh"},
               {"expires_in_ms", 300000},
               {"well_known", {{"m.homeserver", {{"base_url", "https://matrix.example.org"}}}}}});
  });
  // The display name is given but empty and the device id is absent. The body expected below
  // therefore has `initial_device_display_name` as "" and no `device_id` key.
  PasswordLogin login{"alice", "correct horse", "", std::nullopt, true};
  const auto response = api.run(login_with_password(api.api(), login));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->user_id.as_string(), "@alice:example.org");
  EXPECT_EQ(response->device_id, "DEVICE");
  EXPECT_EQ(response->access_token, "syt_access");
  EXPECT_EQ(response->refresh_token, "syr_refresh");
  EXPECT_EQ(response->expires_in, std::chrono::milliseconds(300000));
  EXPECT_EQ(response->well_known_homeserver, "https://matrix.example.org");

  const auto request = api.last_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/_matrix/client/v3/login");
  // A null header pointer means that the header was not sent: signing in must not carry an access
  // token.
  EXPECT_EQ(request.header("Authorization"), nullptr);
  // Compares parsed JSON, so key order does not matter, but an extra or missing key fails the
  // test.
  EXPECT_EQ(json::parse(request.body),
            (json{{"type", "m.login.password"},
                  {"identifier", {{"type", "m.id.user"}, {"user", "alice"}}},
                  {"password", "correct horse"},
                  {"initial_device_display_name", ""},
                  {"refresh_token", true}}));
}

// A server error must reach the caller with its Matrix errcode intact and not be turned into a
// malformed-answer error.
TEST(LoginApi, PassesTheServersRefusalOn) {
  StubApi api([](const StubRequest&) {
    return answer(403, R"({"errcode":"M_FORBIDDEN","error":"Invalid username or password"})");
  });
  const auto response = api.run(login_with_password(api.api(), {"alice", "wrong", {}, {}, true}));
  ASSERT_FALSE(response);
  ASSERT_NE(response.error().matrix_error(), nullptr);
  EXPECT_EQ(response.error().matrix_error()->errcode, "M_FORBIDDEN");
}

// An answer with a success status but unusable content has to become a local failure, and its
// message must not leak the token that came with it.
TEST(LoginApi, RefusesAnswersWithoutASessionAndNamesNoSecret) {
  // In order: no access token, a user id without "@" and server name, a user id that is a number,
  // and an answer that is not an object. The middle two carry a token, which gives the leak check
  // below something to find.
  const std::vector<json> answers = {
      {{"user_id", "@alice:example.org"}, {"device_id", "D"}},
      {{"user_id", "alice"}, {"access_token", "syt_secret_value"}, {"device_id", "D"}},
      {{"user_id", 5}, {"access_token", "syt_secret_value"}, {"device_id", "D"}},
      json::array(),
  };
  // The stub captures `current` and `answers` by reference, so one StubApi serves a different
  // answer on each round. Both are declared before it and so outlive it.
  std::size_t current = 0;
  StubApi api([&](const StubRequest&) { return ok(answers[current]); });
  for (; current < answers.size(); ++current) {
    const auto response = api.run(login_with_password(api.api(), {"alice", "pw", {}, {}, true}));
    ASSERT_FALSE(response) << answers[current];
    EXPECT_TRUE(is_local_failure(response.error())) << answers[current];
    // The message has to name the endpoint, so that a log line shows which call got the odd
    // answer.
    EXPECT_NE(response.error().message().find("unexpected answer to POST /_matrix/client/v3/login"),
              std::string::npos);
    EXPECT_EQ(response.error().message().find("syt_secret_value"), std::string::npos);
  }
}

// The four flows cover a type without providers, a full and a minimal provider, an unknown extra
// key (`get_login_token`), which is ignored, and single sign-on without a provider list, which
// reads as an empty one.
TEST(LoginApi, ReadsTheLoginFlowsWithTheirIdentityProviders) {
  StubApi api([](const StubRequest&) {
    return ok(json::parse(R"({"flows":[
        {"type":"m.login.password"},
        {"type":"m.login.sso","identity_providers":[
            {"id":"oidc-github","name":"GitHub","icon":"mxc://example.org/abc","brand":"github"},
            {"id":"saml","name":"Company"}]},
        {"type":"m.login.token","get_login_token":true},
        {"type":"m.login.sso"}]})"));
  });
  const auto flows = api.run(get_login_flows(api.api()));
  ASSERT_TRUE(flows) << flows.error();
  ASSERT_EQ(flows->size(), 4u);
  EXPECT_EQ((*flows)[0].type, "m.login.password");
  ASSERT_EQ((*flows)[1].identity_providers.size(), 2u);
  EXPECT_EQ((*flows)[1].identity_providers[0].id, "oidc-github");
  EXPECT_EQ((*flows)[1].identity_providers[0].icon, "mxc://example.org/abc");
  // The second provider has only `id` and `name`; its missing icon must be nullopt and not an
  // empty string.
  EXPECT_EQ((*flows)[1].identity_providers[1].icon, std::nullopt);
  EXPECT_EQ((*flows)[2].type, "m.login.token");
  EXPECT_TRUE((*flows)[3].identity_providers.empty());
  EXPECT_EQ(api.last_request().method, "GET");
  EXPECT_EQ(api.last_request().target, "/_matrix/client/v3/login");
  EXPECT_EQ(api.last_request().header("Authorization"), nullptr);
}

// One bad element is enough to refuse the whole answer; no partial list is returned.
TEST(LoginApi, RefusesMalformedLoginFlows) {
  // In order: no `flows`, `flows` not a list, a flow without `type`, a flow that is not an object,
  // a provider without `name`, and providers that are not a list.
  const std::vector<std::string> answers = {
      R"({})",
      R"({"flows":{}})",
      R"({"flows":[{}]})",
      R"({"flows":[5]})",
      R"({"flows":[{"type":"m.login.sso","identity_providers":[{"id":"x"}]}]})",
      R"({"flows":[{"type":"m.login.sso","identity_providers":{}}]})"};
  std::size_t current = 0;
  StubApi api([&](const StubRequest&) { return answer(200, answers[current]); });
  for (; current < answers.size(); ++current) {
    const auto flows = api.run(get_login_flows(api.api()));
    ASSERT_FALSE(flows) << answers[current];
    EXPECT_TRUE(is_local_failure(flows.error())) << answers[current];
  }
}

// The old refresh token travels in the body alone. The missing Authorization header is checked
// because the access token being renewed may already have expired.
TEST(LoginApi, RefreshesWithTheRefreshTokenAsTheOnlyCredential) {
  StubApi api([](const StubRequest&) {
    return ok(
        {{"access_token", "syt_new"}, {"refresh_token", "syr_new"}, {"expires_in_ms", 60000}});
  });
  const auto tokens = api.run(refresh_access_token(api.api(), "syr_old"));
  ASSERT_TRUE(tokens) << tokens.error();
  EXPECT_EQ(tokens->access_token, "syt_new");
  EXPECT_EQ(tokens->refresh_token, "syr_new");
  EXPECT_EQ(tokens->expires_in, std::chrono::milliseconds(60000));
  const auto request = api.last_request();
  EXPECT_EQ(request.target, "/_matrix/client/v3/refresh");
  EXPECT_EQ(request.header("Authorization"), nullptr);
  EXPECT_EQ(json::parse(request.body), (json{{"refresh_token", "syr_old"}}));
}

// Streams values with recognisable secrets and searches the output for each, so adding a secret
// field to either operator<< fails here.
TEST(LoginApi, PrintsNoSecrets) {
  std::ostringstream out;
  out << PasswordLogin{"alice", "hunter2", {}, {}, true} << " / "
      << RefreshedTokens{"syt_a", "syr_b", {}};
  EXPECT_EQ(out.str().find("hunter2"), std::string::npos);
  EXPECT_EQ(out.str().find("syt_a"), std::string::npos);
  EXPECT_EQ(out.str().find("syr_b"), std::string::npos);
}

// Checks the whole URL as text, because it is opened in a browser and not sent through ApiClient:
// base path, endpoint version, provider segment and query must all be right.
TEST(SsoRedirect, NamesTheProviderInOneSegmentAndPassesTheRedirectOnAsItIs) {
  // The trailing slash is deliberate: the expected URLs have a single "/" between "base" and
  // "_matrix".
  const auto homeserver = *parse_homeserver_url("https://hs.example/base/");
  // The version list picks the endpoint. With v1.1 and v1.11 both forms use v3; with r0.6.1 and
  // v1.0 the plain form uses r0 and the form with a provider uses the unstable msc2858 path.
  const SupportedVersions current{{"r0.6.1", "v1.1", "v1.11"}, {}};
  const SupportedVersions old{{"r0.6.1", "v1.0"}, {}};
  const std::string redirect = "http://127.0.0.1:4000/callback?x=1&y=a b";
  // The redirect's own "?", "=" and "&" are escaped, so `x` and `y` stay inside `redirectUrl`
  // instead of becoming parameters of the homeserver's URL. The space becomes %20, not "+".
  const std::string query =
      "?redirectUrl=http%3A%2F%2F127.0.0.1%3A4000%2Fcallback%3Fx%3D1%26y%3Da%20b";
  // `versions` is a reference, so `current` and `old` must outlive the table.
  struct Case {
    const SupportedVersions& versions;
    std::optional<std::string> provider;
    std::string url;
  };
  // Provider ids are escaped into one path segment: in "a/b?c#d%e f" the slash becomes %2F and the
  // percent sign %25, and ".." is expected as "%2E%2E".
  const std::vector<Case> cases = {
      {current, std::nullopt,
       "https://hs.example/base/_matrix/client/v3/login/sso/redirect" + query},
      {current, "oidc-github",
       "https://hs.example/base/_matrix/client/v3/login/sso/redirect/oidc-github" + query},
      {current, "a/b?c#d%e f",
       "https://hs.example/base/_matrix/client/v3/login/sso/redirect/a%2Fb%3Fc%23d%25e%20f" +
           query},
      {current, "..",
       "https://hs.example/base/_matrix/client/v3/login/sso/redirect/%2E%2E" + query},
      {old, std::nullopt, "https://hs.example/base/_matrix/client/r0/login/sso/redirect" + query},
      {old, "saml",
       "https://hs.example/base/_matrix/client/unstable/org.matrix.msc2858/login/sso/redirect/"
       "saml" +
           query},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sso_redirect_url(homeserver, c.versions, c.provider, redirect), c.url)
        << c.provider.value_or("(none)");
  }
  // Not a URL at all: still passed on; the browser's return is where it fails.
  EXPECT_EQ(
      sso_redirect_url(homeserver, current, std::nullopt, "not a url"),
      "https://hs.example/base/_matrix/client/v3/login/sso/redirect?redirectUrl=not%20a%20url");
}

}  // namespace
}  // namespace halvorsine::sdk::api
