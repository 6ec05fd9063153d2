/*
 * Drives the fallback against a stub server. The first test goes through failures of the stable
 * path that should or should not lead to the unstable one, and the second covers a stable path
 * that succeeds.
 */
#include "sdk/api/unstable_fallback.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/api/testing/canned_answers.hpp"
#include "sdk/api/testing/stub_api.hpp"

namespace halvorsine::sdk::api {
namespace {

using http::testing::StubRequest;
using nlohmann::json;
using testing::answer;
using testing::ok;
using testing::StubApi;

TEST(UnstableFallback, AsksTheUnstablePathOnlyWhenTheStableOneIsUnknown) {
  struct Case {
    const char* name;
    unsigned status;
    std::string body;
    bool falls_back;
  };
  const Case cases[] = {
      {"unrecognized", 404, R"({"errcode":"M_UNRECOGNIZED","error":"x"})", true},
      {"plain not found", 404, "Not Found", true},
      {"method not allowed", 405, "", true},
      {"a missing room", 404, R"({"errcode":"M_NOT_FOUND","error":"x"})", false},
      {"forbidden", 403, R"({"errcode":"M_FORBIDDEN","error":"x"})", false},
  };
  for (const auto& c : cases) {
    // The stable path gets the case's failure and any other path a success, so `got` has a value
    // exactly when the fallback took place.
    StubApi api([&](const StubRequest& request) {
      if (request.target.starts_with("/_matrix/client/v1/"))
        return answer(c.status, c.body);
      return ok({{"from", "unstable"}});
    });
    const auto got = api.run(get_with_unstable_fallback(
        api.api(), ApiPath("/_matrix/client/v1/thing").query("a", "b"),
        ApiPath("/_matrix/client/unstable/org.example.msc1/thing").query("a", "b")));
    EXPECT_EQ(got.has_value(), c.falls_back) << c.name;
    if (c.falls_back) {
      EXPECT_EQ(*got, json({{"from", "unstable"}})) << c.name;
      // The query is checked too: the unstable path must be sent with its own parameters.
      EXPECT_EQ(api.last_request().target, "/_matrix/client/unstable/org.example.msc1/thing?a=b");
    }
  }
}

TEST(UnstableFallback, AnAnsweredStablePathIsTheAnswer) {
  StubApi api([](const StubRequest&) { return ok({{"from", "stable"}}); });
  const auto got = api.run(get_with_unstable_fallback(
      api.api(), ApiPath("/_matrix/client/v1/thing"), ApiPath("/_matrix/client/unstable/thing")));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, json({{"from", "stable"}}));
  // The stub would give the same answer on either path, so only the count proves that the unstable
  // one was not asked.
  EXPECT_EQ(api.stub().requests(), 1);
}

}  // namespace
}  // namespace halvorsine::sdk::api
