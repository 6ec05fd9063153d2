// The questions asked before sign-in: whether a user name is free and whether the server takes
// registrations. Synapse (with registration off) and a stand-in on loopback answer.

#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/stand_in_fixture.hpp"

namespace halvorsine::integration {
namespace {

constexpr const char* kAvailable = "/_matrix/client/v3/register/available";
constexpr const char* kRegister = "/_matrix/client/v3/register";
constexpr const char* kVersions = "/_matrix/client/versions";

const json kVersionsAnswer = json::parse(R"({"versions": ["v1.11"]})");

using Probes = StandInFixture;

// The table covers the three outcomes of usernameAvailable: a 200 answer gives true, M_USER_IN_USE
// gives a plain false, and another Matrix error comes back as an error object that keeps the
// server's errcode and message.
TEST_F(Probes, AUserNameInUseIsNoErrorAndTheNameIsSentAsTyped) {
  const std::vector<std::tuple<const char*, StubResponse, json>> cases = {
      {"free", stub_answer(200, json{{"available", true}}), true},
      {"in use", stub_answer(400, json{{"errcode", "M_USER_IN_USE"}, {"error", "taken"}}), false},
      {"invalid", stub_answer(400, json{{"errcode", "M_INVALID_USERNAME"}, {"error", "bad"}}),
       json{{"code", "matrix"}, {"message", "bad"}, {"errcode", "M_INVALID_USERNAME"}}},
  };
  for (const auto& [name, response, expected] : cases) {
    serve({{kVersions, stub_answer(200, kVersionsAnswer)}, {kAvailable, response}});
    // The blanks, the capital and the slash in " Ann/x " are deliberate: trimming, lowercasing or
    // leaving the slash unescaped would each change the query checked below.
    const auto answer = call("HalvorClient.usernameAvailable", args(stub_text(), " Ann/x "));
    EXPECT_EQ(answer.value, expected) << name;
    // Only the latest request is checked, so the probe has to be the last thing the call sends.
    EXPECT_EQ(received().back().target, std::string(kAvailable) + "?username=%20Ann%2Fx%20");
  }
}

TEST_F(Probes, RegistrationInfoReadsTheChallengeOrTheRefusal) {
  // The policies mix a "version" text with objects keyed by language, so a reader has to skip
  // "version". One policy exists only in German and must still be listed.
  const json challenge = json::parse(R"({
      "session": "s",
      "flows": [{"stages": ["m.login.recaptcha", "m.login.terms"]}, {"stages": ["m.login.dummy"]}],
      "params": {"m.login.terms": {"policies": {
          "terms": {"version": "1", "en": {"name": "Terms", "url": "https://x/terms"}},
          "privacy": {"version": "1", "de": {"name": "Datenschutz", "url": "https://x/dsgvo"}}}}}})");
  // A 403 refusal is an answer here, not an error: it gives enabled false. Only the 502, whose
  // body is no Matrix error, fails, and its message carries both status and body. The expected
  // terms put privacy before terms, although the challenge text names them the other way round.
  const std::vector<std::tuple<const char*, StubResponse, json>> cases = {
      {"accepted without any stage", stub_answer(200, json::object()),
       json::parse(R"({"enabled": true, "flows": [], "terms": []})")},
      {"refused", stub_answer(403, json{{"errcode", "M_FORBIDDEN"}, {"error", "closed"}}),
       json::parse(R"({"enabled": false, "flows": [], "terms": []})")},
      {"a challenge", stub_answer(401, challenge), json::parse(R"({"enabled": true,
          "flows": [["m.login.recaptcha", "m.login.terms"], ["m.login.dummy"]],
          "terms": [["Datenschutz", "https://x/dsgvo"], ["Terms", "https://x/terms"]]})")},
      {"a failure without a Matrix error", stub_answer(502, "Bad Gateway"),
       json{{"code", "sdk"}, {"message", "the server answered 502: Bad Gateway"}}},
  };
  for (const auto& [name, response, expected] : cases) {
    serve({{kVersions, stub_answer(200, kVersionsAnswer)}, {kRegister, response}});
    const auto answer = call("HalvorClient.registrationInfo", args(stub_text()));
    EXPECT_EQ(answer.value, expected) << name;
    const auto sent = received().back();
    EXPECT_EQ(sent.target, std::string(kRegister) + "?kind=user") << name;
    // The body must be an empty JSON object; an empty body would make the parse throw. It carries
    // no "auth", so the request completes no stage itself.
    EXPECT_EQ(json::parse(sent.body), json::object()) << name;
  }
}

TEST_F(Probes, SynapseWithOpenRegistrationListsItsFlows) {
  const auto server = test_homeserver::TestHomeserver::from_environment();
  const auto answer = call("HalvorClient.registrationInfo", args(server.base_url()));
  // The whole value is compared, so the order of the flows counts too.
  EXPECT_EQ(answer.value, json::parse(R"({"enabled": true, "flows": [["m.login.dummy"],
      ["m.login.email.identity"]], "terms": []})"));
  // The text cannot be a server name, and the failure has a code of its own, apart from "matrix"
  // and "sdk" above.
  const auto unreachable = call("HalvorClient.usernameAvailable", args("not a server!", "ann"));
  EXPECT_EQ(unreachable.value["code"], "homeserver");
}

}  // namespace
}  // namespace halvorsine::integration
