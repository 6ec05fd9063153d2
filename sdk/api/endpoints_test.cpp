// The endpoint functions of account and discovery against canned answers: what goes on the wire
// and how answers are read. (Login has its own file.)

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/api/account.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/api/testing/canned_answers.hpp"
#include "sdk/api/testing/stub_api.hpp"

namespace halvorsine::sdk::api {
namespace {

using http::testing::StubRequest;
using nlohmann::json;
using testing::answer;
using testing::ok;
using testing::StubApi;

// The stub gives the same answer whatever it is asked, so the checks on the last request are what
// prove that the right endpoint was called. The token is not set in this test; it is the one
// StubApi supplies by default.
TEST(AccountApi, AsksWhoTheTokenBelongsTo) {
  StubApi api([](const StubRequest&) {
    return ok({{"user_id", "@bob:example.org"}, {"device_id", "BOBDEV"}, {"is_guest", true}});
  });
  const auto me = api.run(whoami(api.api()));
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(me->user_id.as_string(), "@bob:example.org");
  EXPECT_EQ(me->device_id, "BOBDEV");
  EXPECT_TRUE(me->is_guest);
  EXPECT_EQ(api.last_request().target, "/_matrix/client/v3/account/whoami");
  EXPECT_EQ(*api.last_request().header("Authorization"), "Bearer syt_test_token");
}

TEST(AccountApi, LogsOutWithTheToken) {
  StubApi api([](const StubRequest&) { return ok(json::object()); });
  ASSERT_TRUE(api.run(logout(api.api())));
  const auto request = api.last_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/_matrix/client/v3/logout");
  EXPECT_EQ(*request.header("Authorization"), "Bearer syt_test_token");
  // The body has to be an empty JSON object and not simply empty: json::parse throws on empty
  // text.
  EXPECT_EQ(json::parse(request.body), json::object());
}

TEST(DiscoveryApi, ReadsSupportedVersionsAndEnabledFeatures) {
  StubApi api([](const StubRequest&) {
    // true and false are both kept with their value, so a feature that is switched off stays
    // distinct from one that is not listed. "odd" holds text and is dropped without failing the
    // answer.
    return ok(json::parse(R"({"versions":["r0.6.1","v1.11"],
        "unstable_features":{"org.matrix.msc4108":true,"org.example.off":false,"odd":"yes"}})"));
  });
  const auto versions = api.run(get_supported_versions(api.api()));
  ASSERT_TRUE(versions) << versions.error();
  EXPECT_EQ(versions->versions, (std::vector<std::string>{"r0.6.1", "v1.11"}));
  EXPECT_EQ(versions->unstable_features, (std::map<std::string, bool>{{"org.matrix.msc4108", true},
                                                                      {"org.example.off", false}}));
  EXPECT_EQ(api.last_request().target, "/_matrix/client/versions");
  // No token may be sent here, although this StubApi has its default one to offer, as the whoami
  // test shows.
  EXPECT_EQ(api.last_request().header("Authorization"), nullptr);
}

// One answer to the discovery request, sent by the stub as status and body, and how it must be
// judged.
struct WellKnownCase {
  const char* name;
  unsigned status;
  std::string body;
  std::optional<WellKnownFailure::Kind> failure;  // none: a usable document
};

// The rows reach their kind by two routes. For an error status, or a 200 whose body is not JSON,
// the call itself fails and classify_failure decides by the status; for a 200 with JSON,
// read_well_known checks the fields. So "<html></html>" and "[]" both end as invalid, the first by
// the status and the second by its shape.
TEST(DiscoveryApi, TellsAMissingFromABrokenDiscoveryDocument) {
  using Kind = WellKnownFailure::Kind;
  const std::vector<WellKnownCase> cases = {
      {"usable", 200, R"({"m.homeserver":{"base_url":"https://matrix.example.org"}})",
       std::nullopt},
      {"usable with identity server", 200,
       R"({"m.homeserver":{"base_url":"https://m.example.org/"},"m.identity_server":{"base_url":"https://id.example.org"}})",
       std::nullopt},
      {"not published", 404, "", Kind::not_found},
      {"not published, Matrix error", 404, R"({"errcode":"M_NOT_FOUND"})", Kind::not_found},
      {"server error", 500, "oops", Kind::request_failed},
      {"forbidden", 403, R"({"errcode":"M_FORBIDDEN"})", Kind::request_failed},
      {"empty body", 200, "", Kind::invalid},
      {"not JSON", 200, "<html></html>", Kind::invalid},
      {"not an object", 200, "[]", Kind::invalid},
      {"no homeserver", 200, "{}", Kind::invalid},
      {"base_url not text", 200, R"({"m.homeserver":{"base_url":5}})", Kind::invalid},
      {"base_url not a URL", 200, R"({"m.homeserver":{"base_url":"matrix.example.org"}})",
       Kind::invalid},
      {"identity server without base_url", 200,
       R"({"m.homeserver":{"base_url":"https://m.example.org"},"m.identity_server":{}})",
       Kind::invalid},
  };
  // Shared with the handler by reference, so that moving it selects the next answer, in the loop
  // and again after it.
  std::size_t current = 0;
  StubApi api(
      [&](const StubRequest&) { return answer(cases[current].status, cases[current].body); });
  for (; current < cases.size(); ++current) {
    const auto& c = cases[current];
    const auto document = api.run(get_client_well_known(api.api()));
    if (!c.failure) {
      ASSERT_TRUE(document) << c.name << ": " << document.error().error;
      continue;
    }
    // Must stop the test here, because error() is read next and a usable document has none.
    ASSERT_FALSE(document) << c.name;
    EXPECT_EQ(document.error().kind, *c.failure) << c.name << ": " << document.error().error;
  }
  EXPECT_EQ(api.last_request().target, "/.well-known/matrix/client");
  EXPECT_EQ(api.last_request().header("Authorization"), nullptr);

  // Replays row 1, the one with an identity server, to check the values read and not just that the
  // document is usable. The index is tied to the table's order: a row inserted above it would
  // change the answer picked here.
  current = 1;
  const auto usable = api.run(get_client_well_known(api.api()));
  ASSERT_TRUE(usable);
  EXPECT_EQ(usable->homeserver.as_string(), "https://m.example.org/");
  EXPECT_EQ(usable->identity_server_url, "https://id.example.org");
}

TEST(DiscoveryApi, AsksForTheDocumentOnTheHostOfTheServerName) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"example.org", false, "https://example.org/"},
      {"example.org:8448", false, "https://example.org/"},
      {"127.0.0.1:8008", true, "http://127.0.0.1/"},
      {"[::1]:8448", false, "https://[::1]/"},
  };
  for (const auto& [name, plain_http, expected] : cases) {
    const auto server = ids::parse_server_name(name);
    // Guards the dereference of server on the next line, should a name in the table not parse.
    ASSERT_TRUE(server);
    EXPECT_EQ(discovery_base_url(*server, plain_http).as_string(), expected) << name;
  }
}

}  // namespace
}  // namespace halvorsine::sdk::api
