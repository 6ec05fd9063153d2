/*
 * Checks authorization requests from the outside: it builds them from fixed parameters, then
 * parses the resulting URL back into decoded key and value pairs. The first request has a given
 * device id and no account creation, the second has neither a device id nor the same prompt
 * setting, and comparing the two shows what is fresh per call. The last test covers the failing
 * path.
 */
#include "sdk/auth/oauth_authorization_request.hpp"

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>
#include <map>
#include <sstream>

namespace halvorsine::sdk::auth {
namespace {

// A multimap keeps a repeated key, so a parameter added twice makes the comparison fail. Keys and
// values come out percent-decoded: `tenant=a%20b` is read as "a b".
std::multimap<std::string, std::string> query_of(const std::string& url) {
  std::multimap<std::string, std::string> query;
  for (const auto& param : boost::urls::parse_uri(url)->params())
    query.emplace(param.key, param.value);
  return query;
}

TEST(PkceChallenge, IsTheS256ChallengeOfTheVerifier) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(AuthorizationRequest, AsksForTheApiAndTheDeviceWithAFreshStateAndAHiddenVerifier) {
  const AuthorizationParameters parameters{"https://auth.example/oauth2/auth?tenant=a%20b",
                                           "client-1", "http://127.0.0.1:41234/callback",
                                           "DEVICEID", false};
  const auto request = new_authorization_request(parameters);
  ASSERT_TRUE(request) << request.error();
  // The endpoint's own query must survive with its escaping as given, and the new parameters
  // follow after "&" rather than a second "?".
  EXPECT_TRUE(request->url.starts_with("https://auth.example/oauth2/auth?tenant=a%20b&"))
      << request->url;
  EXPECT_EQ(request->device_id, "DEVICEID");
  // 32 bytes in unpadded URL-safe Base64 give 43 characters, which is also the shortest verifier
  // RFC 7636 allows.
  EXPECT_EQ(request->code_verifier.size(), 43u);
  EXPECT_EQ(request->url.find(request->code_verifier), std::string::npos);
  const std::multimap<std::string, std::string> expected = {
      {"tenant", "a b"},
      {"response_type", "code"},
      {"client_id", "client-1"},
      {"redirect_uri", "http://127.0.0.1:41234/callback"},
      {"scope",
       "urn:matrix:org.matrix.msc2967.client:api:* "
       "urn:matrix:org.matrix.msc2967.client:device:DEVICEID"},
      {"state", request->state},
      {"code_challenge", pkce_challenge(request->code_verifier)},
      {"code_challenge_method", "S256"},
  };
  // The whole query is compared, so an unexpected extra parameter such as `prompt` fails here too.
  EXPECT_EQ(query_of(request->url), expected);
  std::ostringstream written;
  written << *request;
  EXPECT_EQ(written.str().find(request->code_verifier), std::string::npos);
  EXPECT_EQ(written.str().find(request->state), std::string::npos);

  // Each request is new; account creation is asked for only when wanted.
  auto creating = parameters;
  creating.device_id.reset();
  creating.prompt_create = true;
  const auto second = new_authorization_request(creating);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(second->state, request->state);
  EXPECT_NE(second->code_verifier, request->code_verifier);
  EXPECT_EQ(second->device_id.size(), 10u);
  const auto query = query_of(second->url);
  EXPECT_EQ(query.count("prompt"), 1u);
  EXPECT_EQ(query.find("prompt")->second, "create");
  // The generated id has to be the one named in the scope, or the session would be for another
  // device than the caller was told.
  EXPECT_NE(query.find("scope")->second.find(":device:" + second->device_id), std::string::npos);
}

TEST(AuthorizationRequest, RefusesAnEndpointThatIsNoAbsoluteUrl) {
  EXPECT_FALSE(new_authorization_request(
      {"/oauth2/auth", "client-1", "http://127.0.0.1/cb", std::nullopt, false}));
}

}  // namespace
}  // namespace halvorsine::sdk::auth
