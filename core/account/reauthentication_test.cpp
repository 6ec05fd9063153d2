/*
 * Checks how a challenge becomes an outcome, with challenges built by hand and no request sent.
 * The small builders supply the server URL and the challenge, and each test reads the resulting
 * session, flows and page address.
 */
#include "core/account/reauthentication.hpp"

#include <gtest/gtest.h>

namespace halvorsine::account {
namespace {

// The result is dereferenced unchecked, so the text must be a valid homeserver URL.
sdk::api::HomeserverUrl homeserver_at(const std::string& text) {
  return *sdk::api::parse_homeserver_url(text);
}

// Leaves the completed stages at their default, since the conversion under test does not read
// them.
sdk::api::UiaChallenge challenge_of(std::vector<std::vector<std::string>> flows,
                                    std::optional<std::string> session) {
  sdk::api::UiaChallenge made;
  for (auto& stages : flows)
    made.flows.push_back({std::move(stages)});
  made.session = std::move(session);
  return made;
}

// The reference points into the outcome, so tests keep the outcome in a named variable. Any other
// alternative makes std::get throw, which fails the test.
const records::UiaOutcome::AuthRequired& auth_required_of(const records::UiaOutcome& outcome) {
  return std::get<records::UiaOutcome::AuthRequired>(outcome.value);
}

TEST(UiaOutcome, TheSingleSignOnPageLiesUnderTheHomeserverTakenAsAFolder) {
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"https://example.org", "https://example.org/"},
      {"https://example.org/", "https://example.org/"},
      {"https://example.org/matrix", "https://example.org/matrix/"},
      {"https://example.org/a/matrix/", "https://example.org/a/matrix/"},
  };
  for (const auto& [base, folder] : cases) {
    // The password flow comes first so that the search has to go past it. The session holds a
    // space and an "&" to show that it is encoded, as "s%201%262".
    const auto outcome = uia_outcome_from_challenge(
        homeserver_at(base), challenge_of({{"m.login.password"}, {"m.login.sso"}}, "s 1&2"));
    EXPECT_EQ(auth_required_of(outcome).sso_url,
              folder + "_matrix/client/v3/auth/m.login.sso/fallback/web?session=s%201%262")
        << base;
  }
}

TEST(UiaOutcome, FlowsAndSessionPassThroughAndOnlyAKnownSessionGetsAPage) {
  const auto server = homeserver_at("https://example.org/");
  const auto both = uia_outcome_from_challenge(
      server,
      challenge_of({{"m.login.password"}, {"org.matrix.login.sso"}, {"m.login.sso"}}, "abc"));
  EXPECT_EQ(auth_required_of(both).session, "abc");
  EXPECT_EQ(auth_required_of(both).flows,
            (std::vector<std::vector<std::string>>{
                {"m.login.password"}, {"org.matrix.login.sso"}, {"m.login.sso"}}));
  // The unstable stage wins although the stable one is offered too, because its flow is listed
  // earlier.
  EXPECT_EQ(
      auth_required_of(both).sso_url,
      "https://example.org/_matrix/client/v3/auth/org.matrix.login.sso/fallback/web?session=abc");

  // The two halves of the condition are tested apart: first a single-sign-on stage without a
  // session, then a session without such a stage. Neither may yield a page.
  const auto no_session =
      uia_outcome_from_challenge(server, challenge_of({{"m.login.sso"}}, std::nullopt));
  EXPECT_FALSE(auth_required_of(no_session).session);
  EXPECT_FALSE(auth_required_of(no_session).sso_url);
  const auto no_sso = uia_outcome_from_challenge(
      server, challenge_of({{"m.login.password", "m.login.terms"}}, "abc"));
  EXPECT_FALSE(auth_required_of(no_sso).sso_url);
}

}  // namespace
}  // namespace halvorsine::account
