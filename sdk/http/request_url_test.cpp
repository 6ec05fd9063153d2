#include "sdk/http/request_url.hpp"

#include <gtest/gtest.h>

namespace halvorsine::sdk::http {
namespace {

struct UrlCase {
  std::string url;
  std::string scheme, host;
  std::uint16_t port;
  std::string target, authority;
};

TEST(RequestUrl, TakesAbsoluteHttpUrlsApartWithoutChangingThePath) {
  const std::vector<UrlCase> cases = {
      {"https://Example.ORG", "https", "example.org", 443, "/", "example.org"},
      {"HTTP://example.org:80/a", "http", "example.org", 80, "/a", "example.org"},
      {"http://example.org:8008/a/b?x=1&y=%20#frag", "http", "example.org", 8008, "/a/b?x=1&y=%20",
       "example.org:8008"},
      {"https://[::1]:8448/p", "https", "::1", 8448, "/p", "[::1]:8448"},
      {"https://127.0.0.1/rooms/%2E%2E/x", "https", "127.0.0.1", 443, "/rooms/%2E%2E/x",
       "127.0.0.1"},
      {"https://h/a/../b", "https", "h", 443, "/a/../b", "h"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_request_url(c.url);
    ASSERT_TRUE(parsed) << c.url << ": " << parsed.error();
    EXPECT_EQ(parsed->origin.scheme, c.scheme) << c.url;
    EXPECT_EQ(parsed->origin.host, c.host) << c.url;
    EXPECT_EQ(parsed->origin.port, c.port) << c.url;
    EXPECT_EQ(parsed->target, c.target) << c.url;
    EXPECT_EQ(parsed->origin.authority(), c.authority) << c.url;
  }
}

TEST(RequestUrl, RefusesWhatIsNotAnAbsoluteHttpUrl) {
  for (const std::string url :
       {"", "example.org", "/path", "ftp://example.org/", "https://user:pw@example.org/",
        "https:///path", "https://exa mple.org/", "https://example.org:0/"}) {
    EXPECT_FALSE(parse_request_url(url)) << url;
  }
}

TEST(RequestUrl, ResolvesRedirectLocations) {
  const auto base = parse_request_url("https://example.org:8448/a/b?q=1");
  ASSERT_TRUE(base);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/x", "https://example.org:8448/x"},
      {"c", "https://example.org:8448/a/c"},
      {"?q=2", "https://example.org:8448/a/b?q=2"},
      {"//other.org/y", "https://other.org:443/y"},
      {"http://example.org:8448/z", "http://example.org:8448/z"},
  };
  for (const auto& [location, expected] : cases) {
    const auto resolved = resolve_location(*base, location);
    ASSERT_TRUE(resolved) << location;
    EXPECT_EQ(resolved->origin.to_string() + resolved->target, expected) << location;
  }
}

TEST(RequestUrl, LogPathDropsQueryAndFragment) {
  EXPECT_EQ(path_for_log("https://h:1/a/b?access_token=x#f"), "/a/b");
  EXPECT_EQ(path_for_log("/a?b"), "/a");
  EXPECT_EQ(path_for_log("https://h"), "");
}

}  // namespace
}  // namespace halvorsine::sdk::http
