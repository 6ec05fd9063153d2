/*
 * Checks how redirects are classified and what the registration document looks like. Redirects go
 * through a table that compares type and text. The documents are compared as whole strings, so a
 * changed key order or an extra key fails as surely as a wrong value. The last test puts one
 * malformed address into each address field in turn and expects the same kind of error.
 */
#include "core/auth/oauth_client_metadata.hpp"

#include <gtest/gtest.h>

#include "core/auth/absolute_url.hpp"

namespace halvorsine::auth {
namespace {

// Takes only texts that parse, as the result is dereferenced directly.
boost::urls::url url(const std::string& text) {
  return *parse_absolute_url(text);
}

TEST(RedirectRegistration, LoopbackDropsOnlyTheRegisteredPort) {
  struct Case {
    std::string redirect;
    ApplicationType type;
    std::string registered;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:41234/callback", ApplicationType::native, "http://127.0.0.1/callback"},
      {"http://[::1]:41234/callback", ApplicationType::native, "http://[::1]/callback"},
      {"http://localhost:41234/callback", ApplicationType::native, "http://localhost/callback"},
      {"https://127.0.0.1:41234/callback", ApplicationType::web,
       "https://127.0.0.1:41234/callback"},
      {"https://app.example:8443/cb", ApplicationType::web, "https://app.example:8443/cb"},
      {"http://app.example:8080/cb", ApplicationType::web, "http://app.example:8080/cb"},
      {"org.halvorsine.desktop:/oauth", ApplicationType::native, "org.halvorsine.desktop:/oauth"},
  };
  for (const auto& c : cases) {
    const auto registration = redirect_registration(url(c.redirect));
    EXPECT_EQ(registration.type, c.type) << c.redirect;
    // Compares the full text, so a path or host altered along with the port would show.
    EXPECT_EQ(registration.registered.buffer(), c.registered) << c.redirect;
  }
}

TEST(OAuthClientMetadata, WritesTheRegistrationDocumentInItsOrder) {
  const records::AppInfo full{
      "Halvorsine", "https://halvorsine.example/", "https://halvorsine.example/logo.png",
      "https://halvorsine.example/privacy", "https://halvorsine.example/terms"};
  // The redirect is given already without a port, because the document writes grant redirects
  // exactly as it receives them.
  const auto code = oauth_client_metadata(
      full, ApplicationType::native, {AuthorizationCodeGrant{{url("http://127.0.0.1/callback")}}});
  // Must hold before `*code` is read; the message is built only on failure, when there is an error
  // to print.
  ASSERT_TRUE(code) << code.error().text();
  EXPECT_EQ(*code,
            R"({"redirect_uris":["http://127.0.0.1/callback"],"token_endpoint_auth_method":"none",)"
            R"("grant_types":["authorization_code","refresh_token"],"response_types":["code"],)"
            R"("application_type":"native","client_uri":"https://halvorsine.example/",)"
            R"("client_name":"Halvorsine","logo_uri":"https://halvorsine.example/logo.png",)"
            R"("policy_uri":"https://halvorsine.example/privacy",)"
            R"("tos_uri":"https://halvorsine.example/terms"})");

  // The device grant of a QR sign-in: no redirect, no response type; no optional addresses.
  const records::AppInfo bare{"Halvorsine", "https://halvorsine.example/", {}, {}, {}};
  // Neither "redirect_uris" nor "response_types" may appear, not even as empty arrays, and the
  // absent optional addresses must leave no keys behind.
  const auto device = oauth_client_metadata(bare, ApplicationType::web, {DeviceCodeGrant{}});
  ASSERT_TRUE(device) << device.error().text();
  EXPECT_EQ(*device,
            R"({"token_endpoint_auth_method":"none",)"
            R"("grant_types":["urn:ietf:params:oauth:grant-type:device_code","refresh_token"],)"
            R"("application_type":"web","client_uri":"https://halvorsine.example/",)"
            R"("client_name":"Halvorsine"})");
}

TEST(OAuthClientMetadata, RefusesAnAddressThatIsNoAbsoluteUrl) {
  const records::AppInfo base{"Halvorsine", "https://halvorsine.example/", {}, {}, {}};
  // Four copies of a valid record, each spoiled in one field below, so a refusal can come only
  // from that field.
  std::vector<records::AppInfo> bad(4, base);
  bad[0].client_uri = "halvorsine.example";
  bad[1].logo_uri = "/logo.png";
  bad[2].policy_uri = "";
  // The trailing space is the fault here: the address must be a URL to its very end, and nothing
  // is trimmed.
  bad[3].tos_uri = "https://halvorsine.example/terms ";
  for (const auto& app : bad) {
    // No grants are needed, since these cases turn on the addresses alone.
    const auto metadata = oauth_client_metadata(app, ApplicationType::native, {});
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().code(), rpc::CoreError::Code::invalidId);
    // Only the prefix is fixed; the rest is the URL parser's own description.
    EXPECT_TRUE(metadata.error().text().starts_with("url: ")) << metadata.error().text();
  }
}

}  // namespace
}  // namespace halvorsine::auth
