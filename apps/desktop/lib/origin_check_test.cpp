/*
 * Tests three separate decisions: the origin check on command requests, the permission answer and
 * the external link filter. The origin tests start from one acceptable request and change a single
 * fact at a time, so a wrong answer points at that fact. The look-alike addresses begin with the
 * application's origin as plain text, which catches a comparison that ignores what follows it.
 */
#include "apps/desktop/lib/origin_check.hpp"

#include <gtest/gtest.h>

#include "apps/desktop/lib/external_link.hpp"
#include "apps/desktop/lib/permission_policy.hpp"

namespace halvorsine::desktop {
namespace {

// Passes the check as it stands, with a Referer but no Origin; each caller alters its own copy.
CommandRequestFacts page_request() {
  CommandRequestFacts facts;
  facts.from_main_web_view = true;
  facts.method = "POST";
  facts.referer_header = "halvorsine://app/index.html";
  facts.marker_header = "1";
  return facts;
}

TEST(OriginCheck, AcceptsTheApplicationsOwnPage) {
  EXPECT_TRUE(is_own_origin_request(page_request()));
  auto with_origin = page_request();
  with_origin.origin_header = "halvorsine://app";
  EXPECT_TRUE(is_own_origin_request(with_origin));
  // With Origin and Referer both absent the request still passes, because the marker is the only
  // mandatory header.
  auto without_referer = page_request();
  without_referer.referer_header.reset();
  EXPECT_TRUE(is_own_origin_request(without_referer));
}

TEST(OriginCheck, RefusesEveryOtherSender) {
  const struct {
    const char* what;
    // Lambdas without captures convert to this function pointer, so each row carries its own
    // change.
    void (*change)(CommandRequestFacts&);
  } cases[] = {
      {"another web view", [](auto& f) { f.from_main_web_view = false; }},
      {"a GET", [](auto& f) { f.method = "GET"; }},
      {"no marker (a request without CORS)", [](auto& f) { f.marker_header.reset(); }},
      {"another marker", [](auto& f) { f.marker_header = "0"; }},
      {"an opaque origin", [](auto& f) { f.origin_header = "null"; }},
      {"an http origin", [](auto& f) { f.origin_header = "http://127.0.0.1:8765"; }},
      {"a look-alike origin", [](auto& f) { f.origin_header = "halvorsine://application"; }},
      {"a page of another origin", [](auto& f) { f.referer_header = "https://example.org/x"; }},
      {"a look-alike referer", [](auto& f) { f.referer_header = "halvorsine://apps/x"; }},
      {"a sandboxed frame", [](auto& f) { f.referer_header = "about:srcdoc"; }},
  };
  for (const auto& [what, change] : cases) {
    // A fresh request for each row keeps an earlier change from causing a later refusal.
    auto facts = page_request();
    change(facts);
    EXPECT_FALSE(is_own_origin_request(facts)) << what;
  }
}

TEST(PermissionPolicy, GrantsMediaAndLocationOnlyToTheOwnPage) {
  for (auto kind :
       {PermissionKind::microphone, PermissionKind::camera, PermissionKind::geolocation}) {
    EXPECT_EQ(decide_permission(kind, "halvorsine://app/index.html"), PermissionAnswer::grant);
    EXPECT_EQ(decide_permission(kind, "https://example.org/"), PermissionAnswer::default_handling);
    EXPECT_EQ(decide_permission(kind, "halvorsine://application/"),
              PermissionAnswer::default_handling);
  }
  // The own origin does not help a kind outside the three above.
  EXPECT_EQ(decide_permission(PermissionKind::other, "halvorsine://app/index.html"),
            PermissionAnswer::default_handling);
}

TEST(ExternalLink, OnlyWebMailAndPhoneAddressesOpen) {
  for (const char* url : {"https://example.org", "HTTP://x", "mailto:a@b", "tel:+123"}) {
    EXPECT_TRUE(is_openable_external(url)) << url;
  }
  // The application's own scheme is refused as well, and "no-scheme" fails for want of a colon.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "halvorsine://app/",
                          "org.halvorsine.desktop://r/x", "smb://host/share", "no-scheme"}) {
    EXPECT_FALSE(is_openable_external(url)) << url;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
