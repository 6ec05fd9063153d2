/*
 * Runs the resolver through a table of cases against one local stub server, which plays both the
 * discovery host and the homeserver. Each case gives the two answers of the stub, the typed text
 * and the expected outcome. The loop index `current` is shared with the stub's handler, so moving
 * to the next case also changes what the stub answers. The locator sends discovery to the stub and
 * records which name and scheme it was asked for.
 */
#include "sdk/client/homeserver_resolution.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"

namespace halvorsine::sdk::client {
namespace {

using http::testing::StubRequest;
using http::testing::StubResponse;

StubResponse answer(unsigned status, std::string body) {
  StubResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

const std::string kVersions = R"({"versions":["v1.11"]})";
const std::string kNotFound = R"({"errcode":"M_NOT_FOUND"})";

// The two answers are set independently, so a case can make the request that should not matter
// fail: the first case answers 500 for the versions and still expects success.
struct ResolutionCase {
  const char* name;
  StubResponse well_known;
  StubResponse versions;
  std::string text;  // "{stub}" stands for "127.0.0.1:<port>"
  // Expected: the URL ("{stub}" as above) and whether the server name is kept, or the failure.
  std::optional<std::string> url;
  // Read only when `url` is set; `failure` is read only when it is not.
  bool keeps_server = false;
  BuildError::Kind failure = BuildError::Kind::invalid_server;
};

// Replaces the first "{stub}" only, which is enough as no text here holds two. The port is known
// only once the stub runs, so the table cannot contain it.
std::string fill(std::string text, const std::string& stub) {
  if (const auto at = text.find("{stub}"); at != std::string::npos)
    text.replace(at, 6, stub);
  return text;
}

TEST(ResolveHomeserver, FollowsTheDiscoveryDocumentOrTakesTheTextAsAHomeserver) {
  const std::string document = R"({"m.homeserver":{"base_url":"http://hs.example:8008"}})";
  const std::vector<ResolutionCase> cases = {
      {"the document names the homeserver", answer(200, document), answer(500, ""), "http://{stub}",
       "http://hs.example:8008/", true},
      {"white space, trailing slashes", answer(200, document), answer(500, ""),
       " \thttp://{stub}//\n", "http://hs.example:8008/", true},
      {"no document, the name answers as a homeserver", answer(404, kNotFound),
       answer(200, kVersions), "http://{stub}", "http://{stub}/"},
      {"unreadable document, the name answers as a homeserver",
       answer(200, "{\"m.homeserver\":{}}"), answer(200, kVersions), "http://{stub}",
       "http://{stub}/"},
      {"unreadable document, no homeserver", answer(200, "not json"), answer(404, kNotFound),
       "http://{stub}", std::nullopt, false, BuildError::Kind::discovery_unreadable},
      {"document with an unusable base URL",
       answer(200, R"({"m.homeserver":{"base_url":"ftp://x"}})"), answer(404, kNotFound),
       "http://{stub}", std::nullopt, false, BuildError::Kind::discovery_unreadable},
      {"no document, no homeserver", answer(404, kNotFound), answer(404, kNotFound),
       "http://{stub}", std::nullopt, false, BuildError::Kind::discovery_failed},
      {"a homeserver URL with a path", answer(500, ""), answer(200, kVersions),
       "http://{stub}/matrix/", "http://{stub}/matrix/"},
      {"a URL that does not answer as a homeserver", answer(500, ""), answer(502, "down"),
       "http://{stub}/matrix/", std::nullopt, false, BuildError::Kind::unreachable},
      {"neither a server name nor a URL", answer(500, ""), answer(500, ""), "not a server!",
       std::nullopt, false, BuildError::Kind::invalid_server},
  };

  // Captured by reference in the handler below, so it has to be declared before the stub and
  // outlive it.
  std::size_t current = 0;
  std::vector<std::string> located;
  http::testing::StubServer stub([&](const StubRequest& request) {
    if (request.target == "/.well-known/matrix/client")
      return cases[current].well_known;
    if (request.target.ends_with("/_matrix/client/versions"))
      return cases[current].versions;
    return answer(404, kNotFound);
  });
  const std::string stub_name = "127.0.0.1:" + std::to_string(stub.port());
  // Points at the stub whatever the scheme, so the scheme that the resolver chose shows only in
  // `located`.
  const DiscoveryLocator locate = [&](const ids::ServerName& name, bool plain_http) {
    located.push_back(name.as_string() + (plain_http ? " over http" : " over https"));
    return *api::parse_homeserver_url(stub.url("/"));
  };

  for (; current < cases.size(); ++current) {
    const auto& c = cases[current];
    SCOPED_TRACE(c.name);
    located.clear();
    // A new context and HTTP client for each case, so no connection is carried over from the case
    // before.
    boost::asio::io_context io;
    auto http = std::make_shared<http::HttpClient>(io.get_executor());
    // The filled text is a temporary that lives until the end of this full expression. That is
    // long enough because `run_task` is called within it and hands back the finished result.
    const auto resolved =
        http::testing::run_task(io, resolve_homeserver(http, fill(c.text, stub_name), locate));
    if (c.url) {
      // A failed assertion leaves the whole test, which keeps the lines below from reading a
      // result that is not there; later cases then do not run.
      ASSERT_TRUE(resolved) << resolved.error();
      EXPECT_EQ(resolved->url.as_string(), fill(*c.url, stub_name));
      EXPECT_EQ(resolved->server.has_value(), c.keeps_server);
      if (c.keeps_server) {
        EXPECT_EQ(resolved->server->as_string(), stub_name);
      }
    } else {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().kind, c.failure) << resolved.error();
    }
    const bool names_the_server =
        c.text.find("{stub}") != std::string::npos && c.text.find("{stub}/") == std::string::npos;
    if (names_the_server) {
      // Comparing the whole list also checks that the locator was called exactly once, with the
      // scheme taken from the text.
      EXPECT_EQ(located, std::vector<std::string>{stub_name + " over http"});
    }
  }
}

}  // namespace
}  // namespace halvorsine::sdk::client
