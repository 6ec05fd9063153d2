/*
 * Checks the guard's verdicts, the session cookie's exact text and the launch token's form. Most
 * verdicts come from one table, whose rows start from a request that would be allowed and change
 * one thing, so that the expected verdict points at the rule that caused it. The helpers build the
 * guard and its matching cookie from the same fixed token.
 */
#include "tests/devhost/request_guard.hpp"

#include <gtest/gtest.h>

namespace halvorsine::devhost {
namespace {

// As long as a generated token, 64 characters, so that the guard sees a token of realistic length.
const std::string kToken(64, 'a');
constexpr std::uint16_t kPort = 40123;

RequestGuard guard() {
  return RequestGuard(kPort, LaunchToken(kToken));
}

// The port is spelled out here, so this text has to change together with kPort. Writing the name
// literally also checks how the guard builds it.
std::string own_cookie() {
  return "halvorsine-devhost-40123=" + kToken;
}

struct Case {
  const char* name;
  RequestFacts facts;
  Verdict expected;
};

TEST(RequestGuard, DecidesByHostOriginAndLaunchCookie) {
  // Same length as kToken, so this row fails by content; the row with substr(1) fails by length,
  // at 63 characters.
  const std::string wrong_token(64, 'b');
  const std::vector<Case> cases = {
      {"own page, same-origin fetch",
       {"127.0.0.1:40123", "http://127.0.0.1:40123", {own_cookie()}},
       Verdict::allowed},
      {"own page by name, navigation without Origin",
       {"localhost:40123", {}, {own_cookie()}},
       Verdict::allowed},
      {"cookie among others",
       {"127.0.0.1:40123", {}, {"a=1; " + own_cookie() + "; b=2"}},
       Verdict::allowed},
      {"cookie in a second header",
       {"127.0.0.1:40123", {}, {"a=1", own_cookie()}},
       Verdict::allowed},
      {"no Host", {{}, {}, {own_cookie()}}, Verdict::wrong_host},
      {"a rebound name", {"evil.example:40123", {}, {own_cookie()}}, Verdict::wrong_host},
      {"another port", {"127.0.0.1:40124", {}, {own_cookie()}}, Verdict::wrong_host},
      {"no port", {"127.0.0.1", {}, {own_cookie()}}, Verdict::wrong_host},
      {"Host with a suffix", {"127.0.0.1:401234", {}, {own_cookie()}}, Verdict::wrong_host},
      {"another site",
       {"127.0.0.1:40123", "http://evil.example", {own_cookie()}},
       Verdict::foreign_origin},
      {"another port of the same host",
       {"127.0.0.1:40123", "http://127.0.0.1:8080", {own_cookie()}},
       Verdict::foreign_origin},
      {"the other loopback name",
       {"127.0.0.1:40123", "http://localhost:40123", {own_cookie()}},
       Verdict::foreign_origin},
      {"https in place of http",
       {"127.0.0.1:40123", "https://127.0.0.1:40123", {own_cookie()}},
       Verdict::foreign_origin},
      {"an opaque origin", {"127.0.0.1:40123", "null", {own_cookie()}}, Verdict::foreign_origin},
      {"no cookie", {"127.0.0.1:40123", {}, {}}, Verdict::no_token},
      {"wrong token",
       {"127.0.0.1:40123", {}, {"halvorsine-devhost-40123=" + wrong_token}},
       Verdict::no_token},
      {"token cut short",
       {"127.0.0.1:40123", {}, {"halvorsine-devhost-40123=" + kToken.substr(1)}},
       Verdict::no_token},
      {"empty token", {"127.0.0.1:40123", {}, {"halvorsine-devhost-40123="}}, Verdict::no_token},
      {"cookie of another dev host's port",
       {"127.0.0.1:40123", {}, {"halvorsine-devhost-40124=" + kToken}},
       Verdict::no_token},
      {"token under a name that ends like ours",
       {"127.0.0.1:40123", {}, {"xhalvorsine-devhost-40123=" + kToken}},
       Verdict::no_token},
  };
  const auto checker = guard();
  for (const auto& c : cases)
    EXPECT_EQ(checker.check(c.facts), c.expected) << c.name;
}

TEST(RequestGuard, PlaceCheckIgnoresTheCookieButNotHostOrOrigin) {
  const auto checker = guard();
  EXPECT_EQ(checker.check_place({"127.0.0.1:40123", "http://127.0.0.1:40123", {}}),
            Verdict::allowed);
  // No cookie is given in these calls, so a verdict of no_token here would mean that the place
  // check had begun to look at cookies.
  EXPECT_EQ(checker.check_place({"evil.example:40123", {}, {}}), Verdict::wrong_host);
  EXPECT_EQ(checker.check_place({"127.0.0.1:40123", "http://evil.example", {}}),
            Verdict::foreign_origin);
}

TEST(RequestGuard, SessionCookieIsPerPortHttpOnlyAndStrict) {
  EXPECT_EQ(guard().session_cookie(),
            "halvorsine-devhost-40123=" + kToken + "; Path=/; HttpOnly; SameSite=Strict");
}

TEST(LaunchToken, IsFreshHexOfThirtyTwoBytesAndMatchesOnlyItself) {
  const auto first = LaunchToken::generate();
  const auto second = LaunchToken::generate();
  EXPECT_EQ(first.value().size(), 64u);
  // npos means that no character lies outside the lowercase hex digits; 64 of them spell 32 bytes.
  EXPECT_EQ(first.value().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.value(), second.value());
  EXPECT_TRUE(first.matches(first.value()));
  EXPECT_FALSE(first.matches(second.value()));
  EXPECT_FALSE(first.matches(""));
  // An empty token must not match an empty candidate, or a guard without a token would accept a
  // cookie with an empty value.
  EXPECT_FALSE(LaunchToken("").matches(""));
}

}  // namespace
}  // namespace halvorsine::devhost
