/*
 * Tests the asset lookup and the content type table against a small page of three files. The
 * executable defines page_assets itself, so find_page_asset runs unchanged on these entries.
 */
#include "apps/desktop/platform/linux/embedded_assets.hpp"

#include <gtest/gtest.h>

#include "apps/desktop/lib/content_type.hpp"

namespace halvorsine::desktop {

// The test executable's own asset table, sorted by path like the generated one.
std::span<const EmbeddedAsset> page_assets() {
  // The lookup is a binary search, so a new entry must keep the byte order of the paths. The array
  // is static because the returned span merely points at it.
  static constexpr EmbeddedAsset kAssets[] = {
      {"assets/index-1a2b.js", "console.log(1)"},
      {"e2e/bridge.html", "<p>bridge</p>"},
      {"index.html", "<p>page</p>"},
  };
  return kAssets;
}

namespace {

TEST(EmbeddedAssets, FindsAssetsByRequestPath) {
  EXPECT_EQ(find_page_asset("/")->bytes, "<p>page</p>");
  EXPECT_EQ(find_page_asset("")->bytes, "<p>page</p>");
  EXPECT_EQ(find_page_asset("/index.html")->bytes, "<p>page</p>");
  EXPECT_EQ(find_page_asset("/e2e/bridge.html")->bytes, "<p>bridge</p>");
  EXPECT_EQ(find_page_asset("/assets/index-1a2b.js")->path, "assets/index-1a2b.js");
  // One leading slash is removed and nothing else is normalised: "//index.html" is looked up as
  // "/index.html" and "/../index.html" as "../index.html", and neither is in the table.
  for (const char* missing : {"/missing.js", "/../index.html", "//index.html", "/e2e/x.html"}) {
    EXPECT_EQ(find_page_asset(missing), nullptr) << missing;
  }
  // Routes of the page load the entry document, so a reload of a route works.
  for (const char* route : {"/welcome", "/r/!room:example.org", "/e2e/", "/space/a/b"}) {
    ASSERT_NE(find_page_asset(route), nullptr) << route;
    EXPECT_EQ(find_page_asset(route)->path, "index.html") << route;
  }
}

// The extension is compared without regard to case, as "fonts/A.WOFF2" shows, and a name without
// one gets the generic binary type.
TEST(EmbeddedAssets, NamesContentTypesByExtension) {
  EXPECT_EQ(content_type_of("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_of("assets/a.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_of("assets/sounds/alert.wav"), "audio/wav");
  EXPECT_EQ(content_type_of("assets/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_of("sounds/ping.ogg"), "audio/ogg");
  EXPECT_EQ(content_type_of("fonts/A.WOFF2"), "font/woff2");
  EXPECT_EQ(content_type_of("LICENSE"), "application/octet-stream");
}

}  // namespace
}  // namespace halvorsine::desktop
