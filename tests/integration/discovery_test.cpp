// Homeserver discovery where Synapse cannot give the answer: broken discovery documents, dead
// homeservers, OAuth. A stand-in server on loopback answers; discovery documents of every server
// name are fetched from it.

#include "tests/integration/stand_in_fixture.hpp"

namespace halvorsine::integration {
namespace {

constexpr const char* kWellKnown = "/.well-known/matrix/client";
constexpr const char* kVersions = "/_matrix/client/versions";
constexpr const char* kAuthMetadata = "/_matrix/client/v1/auth_metadata";
constexpr const char* kLogin = "/_matrix/client/v3/login";

// Plain text passed as the body converts to a JSON string value, so "not json" reaches the stub as
// a string and not as an object.
StubResponse answer(unsigned status, const json& body) {
  return stub_answer(status, body);
}

const json kNotFound = {{"errcode", "M_NOT_FOUND"}, {"error", "no"}};

// The QR sign-in flag is written in both cases, so false means listed as off, not left out.
json versions(bool qr_login) {
  json answer = json::parse(R"({"versions": ["v1.11"]})");
  answer["unstable_features"]["org.matrix.msc4108"] = qr_login;
  return answer;
}

json auth_metadata(bool device_code) {
  // Two bare strings make a JSON array here, not a key and its value, which is why another grant
  // can be appended.
  json grants = {"authorization_code", "refresh_token"};
  if (device_code)
    grants.push_back("urn:ietf:params:oauth:grant-type:device_code");
  return {{"issuer", "https://auth.example/"},
          {"authorization_endpoint", "https://auth.example/authorize"},
          {"token_endpoint", "https://auth.example/token"},
          {"grant_types_supported", grants}};
}

// The provider has no icon; the case without OAuth expects it back with a null one.
const json kAllLoginTypes = json::parse(R"({"flows": [
    {"type": "m.login.password"},
    {"type": "m.login.token"},
    {"type": "m.login.sso", "identity_providers": [{"id": "idp", "name": "IdP"}]}]})");

class Discovery : public StandInFixture {
 protected:
  // No handle is passed, since discovery is asked before there is a client.
  Answer discover(const std::string& server) { return call("HalvorClient.discover", args(server)); }
};

// The stub lives only as long as this function, so the returned URL outlives the server it names.
std::string dead_base_url() {
  StubServer gone([](const StubRequest&) { return StubResponse{}; });
  return gone.url("/");
}

// A document that is served but unusable must be blamed itself, even when its only flaw is that
// the homeserver it names is dead. With a 404 for the document, or a homeserver whose login types
// fail, the failure must be `homeserver` instead.
TEST_F(Discovery, FailuresSayWhetherTheDiscoveryDocumentIsAtFault) {
  const json well_known_invalid =
      error("wellKnownInvalid", "the server's .well-known configuration is invalid");
  struct Case {
    const char* name;
    std::map<std::string, StubResponse> answers;
    std::string path;              // after the stand-in's address in the typed text
    std::optional<json> expected;  // none: a `homeserver` failure
  };
  const std::vector<Case> cases = {
      {"unreadable document, and the name is no homeserver",
       {{kWellKnown, answer(200, "not json")}},
       "",
       well_known_invalid},
      {"document without a homeserver, and the name is no homeserver",
       {{kWellKnown, answer(200, json{{"m.identity_server", json::object()}})}},
       "",
       well_known_invalid},
      {"document naming a dead homeserver",
       {{kWellKnown, answer(200, json{{"m.homeserver", {{"base_url", dead_base_url()}}}})}},
       "",
       well_known_invalid},
      {"no document, and the name is no homeserver",
       {{kWellKnown, answer(404, kNotFound)}},
       "",
       std::nullopt},
      {"a homeserver URL whose login types cannot be read",
       {{kVersions, answer(200, versions(false))}, {kLogin, answer(500, "down")}},
       "/matrix/",
       std::nullopt},
  };
  for (const auto& c : cases) {
    serve(c.answers);
    const auto answer = discover(stub_text(c.path));
    // Stops the test before the checks below index a const answer by keys that only an error
    // object has.
    ASSERT_FALSE(answer.ok) << c.name << ": " << answer.value;
    if (c.expected) {
      EXPECT_EQ(answer.value, *c.expected) << c.name;
    } else {
      // Only the code and the start of the message are compared, which leaves the detail after the
      // colon free to vary.
      EXPECT_EQ(answer.value["code"], "homeserver") << c.name << ": " << answer.value;
      EXPECT_TRUE(
          answer.value["message"].get<std::string>().starts_with("couldn't reach a homeserver: "))
          << c.name;
    }
  }
  // The same kind of dead URL as in the third case, but typed directly: with no document naming
  // it, the failure is `homeserver`.
  EXPECT_EQ(discover(dead_base_url()).value["code"], "homeserver");
}

// Password and single sign-on must disappear as soon as OAuth metadata is served, although the
// login endpoint still lists both. `qrLogin` needs the versions flag and the device-code grant
// together: flag on with the grant gives true, while flag off, a missing grant or no OAuth at all
// gives false. The third case also shows that a failing login endpoint does not fail discovery
// when OAuth is offered.
TEST_F(Discovery, AHomeserverThatDelegatesToOAuthOffersNeitherPasswordNorSingleSignOn) {
  struct Case {
    const char* name;
    std::map<std::string, StubResponse> answers;
    json expected;
  };
  const std::string url = stub_text("/");
  const std::vector<Case> cases = {
      {"OAuth with the device-code grant and QR sign-in",
       {{kVersions, answer(200, versions(true))},
        {kAuthMetadata, answer(200, auth_metadata(true))},
        {kLogin, answer(200, kAllLoginTypes)}},
       {{"homeserverUrl", url},
        {"oauth", true},
        {"password", false},
        {"sso", json::array()},
        {"qrLogin", true}}},
      {"QR sign-in listed as off",
       {{kVersions, answer(200, versions(false))},
        {kAuthMetadata, answer(200, auth_metadata(true))},
        {kLogin, answer(200, kAllLoginTypes)}},
       {{"homeserverUrl", url},
        {"oauth", true},
        {"password", false},
        {"sso", json::array()},
        {"qrLogin", false}}},
      {"no device-code grant, and the login types fail",
       {{kVersions, answer(200, versions(true))},
        {kAuthMetadata, answer(200, auth_metadata(false))},
        {kLogin, answer(500, "down")}},
       {{"homeserverUrl", url},
        {"oauth", true},
        {"password", false},
        {"sso", json::array()},
        {"qrLogin", false}}},
      {"no OAuth: password and single sign-on",
       {{kVersions, answer(200, versions(true))}, {kLogin, answer(200, kAllLoginTypes)}},
       {{"homeserverUrl", url},
        {"oauth", false},
        {"password", true},
        {"sso", json::parse(R"([{"id": "idp", "name": "IdP", "icon": null}])")},
        {"qrLogin", false}}},
  };
  for (const auto& c : cases) {
    serve(c.answers);
    const auto answer = discover(stub_text());
    ASSERT_TRUE(answer.ok) << c.name << ": " << answer.value;
    // Whole objects are compared, so an extra or missing field fails the case as well.
    EXPECT_EQ(answer.value, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace halvorsine::integration
