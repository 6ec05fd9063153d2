/*
 * Checks percent_encode, ApiPath and the homeserver URL parser against exact expected strings,
 * with no server involved. The encoding table fixes what a single text turns into, the ApiPath
 * test chains such texts onto a fixed start, and the URL test joins a path to a parsed base URL.
 */
#include "sdk/api/api_path.hpp"

#include <gtest/gtest.h>

#include "sdk/api/homeserver_url.hpp"

namespace halvorsine::sdk::api {
namespace {

TEST(PercentEncode, EncodesEverySegmentWhole) {
  // Only a whole "." or ".." has its dots encoded; in "../" they stay, since the encoded slash
  // already keeps the text in one segment. The last row gives the length 5 because a plain literal
  // would end at its NUL byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"m.room.message", "m.room.message"},
      {"AZaz09-._~", "AZaz09-._~"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"../", "..%2F"},
      {"../../admin", "..%2F..%2Fadmin"},
      {"a/b", "a%2Fb"},
      {"%2F", "%252F"},
      {"100%", "100%25"},
      {"?x=1", "%3Fx%3D1"},
      {"#frag", "%23frag"},
      {"a b+c&d", "a%20b%2Bc%26d"},
      {"!room:example.org", "%21room%3Aexample.org"},
      {"@alice:example.org", "%40alice%3Aexample.org"},
      {"$abc/def+ghi", "%24abc%2Fdef%2Bghi"},
      {"ü€😀", "%C3%BC%E2%82%AC%F0%9F%98%80"},
      {std::string("a\0b\r\n", 5), "a%00b%0D%0A"},
  };
  for (const auto& [text, encoded] : cases)
    EXPECT_EQ(percent_encode(text), encoded) << text;
}

TEST(ApiPath, AppendsEncodedSegmentsAndQueryToAFixedStart) {
  // The empty segment still adds its '/', so path() ends in a slash. The query name ".." becomes
  // %2E%2E because names go through the same encoder as segments.
  const auto path = ApiPath("/_matrix/client/v3/rooms")
                        .segment("!r/../x:example.org")
                        .segment("state")
                        .segment("m.room.name")
                        .segment("")  // the empty state key
                        .query("filter", "{\"a\":1}")
                        .query("..", "a&b=c#d");
  EXPECT_EQ(path.path(), "/_matrix/client/v3/rooms/%21r%2F..%2Fx%3Aexample.org/state/m.room.name/");
  EXPECT_EQ(path.target(),
            "/_matrix/client/v3/rooms/%21r%2F..%2Fx%3Aexample.org/state/m.room.name/"
            "?filter=%7B%22a%22%3A1%7D&%2E%2E=a%26b%3Dc%23d");
  EXPECT_EQ(ApiPath("/.well-known/matrix/client").target(), "/.well-known/matrix/client");
  // Fixed starts are checked by the compiler: ApiPath("/a/../b"), ApiPath("a") or
  // ApiPath("/rooms/" + text) do not compile.
}

TEST(HomeserverUrl, SerialisesAndJoinsPaths) {
  // Each row holds the input, its serialised form and the URL after joining /_matrix/x. The host
  // is lower-cased, port 443 is dropped for https while 8008 stays, and a base path joins with
  // exactly one slash whether or not it ends in one.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"https://Example.ORG", "https://example.org/", "https://example.org/_matrix/x"},
      {"https://example.org:443/", "https://example.org/", "https://example.org/_matrix/x"},
      {"http://127.0.0.1:8008", "http://127.0.0.1:8008/", "http://127.0.0.1:8008/_matrix/x"},
      {"https://example.org/matrix/", "https://example.org/matrix/",
       "https://example.org/matrix/_matrix/x"},
      {"https://example.org/matrix", "https://example.org/matrix",
       "https://example.org/matrix/_matrix/x"},
      {"https://[::1]:8448", "https://[::1]:8448/", "https://[::1]:8448/_matrix/x"},
  };
  for (const auto& [text, serialised, joined] : cases) {
    const auto url = parse_homeserver_url(text);
    ASSERT_TRUE(url) << text << ": " << url.error();
    EXPECT_EQ(url->as_string(), serialised) << text;
    EXPECT_EQ(url->url_for(ApiPath("/_matrix/x")), joined) << text;
  }
  // Refused in turn: no scheme, a query, a fragment, a scheme other than http or https, user
  // information, and no host.
  for (const std::string bad : {"example.org", "https://example.org/?x=1", "https://example.org/#f",
                                "ftp://example.org", "https://u:p@example.org/", "https://"}) {
    EXPECT_FALSE(parse_homeserver_url(bad)) << bad;
  }
}

}  // namespace
}  // namespace halvorsine::sdk::api
