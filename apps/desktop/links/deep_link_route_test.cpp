/*
 * Runs links through deep_link_route from two tables, one pairing links with the expected route
 * and one of inputs that must give none.
 */
#include "apps/desktop/links/deep_link_route.hpp"

#include <gtest/gtest.h>

namespace halvorsine::desktop {
namespace {

TEST(DeepLinkRoute, TurnsLinksOfTheOwnSchemeIntoRoutes) {
  const struct {
    const char* url;
    const char* route;
  } cases[] = {
      {"org.halvorsine.desktop://app/r/!abc?via=x#top", "/r/!abc?via=x#top"},
      {"org.halvorsine.desktop://r/abc", "/r/abc"},
      {"org.halvorsine.desktop://app", "/"},
      {"org.halvorsine.desktop:/settings", "/settings"},
      {"org.halvorsine.desktop:settings", "/settings"},
      {"org.halvorsine.desktop://dm/%40a%3Ab?x=%20", "/dm/%40a%3Ab?x=%20"},
  };
  for (const auto& [url, route] : cases) {
    EXPECT_EQ(deep_link_route(url), std::optional<std::string>(route)) << url;
  }
}

TEST(DeepLinkRoute, IgnoresOtherSchemesAndUnreadableLinks) {
  // The last two carry the right scheme but are refused for their route: an empty host, or the
  // host "app", adds nothing in front, so the path "//evil.example/x" would become the route.
  for (const char* url :
       {"https://app/r/x", "org.halvorsine.desktopx://r/x", "ORG.HALVORSINE.DESKTOP2://r",
        "not a url", "", "org.halvorsine.desktop:////evil.example/x",
        "org.halvorsine.desktop://app//evil.example/x"}) {
    EXPECT_EQ(deep_link_route(url), std::nullopt) << url;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
