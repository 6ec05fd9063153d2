/*
 * Checks both outputs of a session: the JSON, where absent optional members are left out, and the
 * printed form, where tokens are hidden. The cases build on one base session and one matching
 * piece of expected text.
 */
#include "core/records/session.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// Has neither a refresh token nor a client id, so it doubles as the case where both are absent.
Session base_session() {
  return {.homeserver_url = "https://matrix.example.org",
          .user_id = "@alice:example.org",
          .device_id = "ABCDEFGH",
          .access_token = "syt_access_secret"};
}

Session with_tokens(std::optional<std::string> refresh, std::optional<std::string> client) {
  Session session = base_session();
  session.refresh_token = std::move(refresh);
  session.oauth_client_id = std::move(client);
  return session;
}

// Holds the members without braces, so that a test can append optional keys before object_of
// closes the object.
constexpr const char* kBaseKeys =
    R"("homeserverUrl":"https://matrix.example.org","userId":"@alice:example.org",)"
    R"("deviceId":"ABCDEFGH","accessToken":"syt_access_secret")";

std::string object_of(const std::string& members) {
  return "{" + members + "}";
}

// Tries all four combinations, since each optional member brings its own leading comma and is
// decided independently of the other.
TEST(SessionRecordTest, LeavesOutAbsentRefreshTokenAndClientIdInsteadOfWritingNull) {
  expect_golden({
      golden("neither", base_session(), object_of(kBaseKeys)),
      golden("refresh token only", with_tokens("syr_refresh_secret", std::nullopt),
             object_of(std::string(kBaseKeys) + R"(,"refreshToken":"syr_refresh_secret")")),
      golden("client id only", with_tokens(std::nullopt, "client-7"),
             object_of(std::string(kBaseKeys) + R"(,"oauthClientId":"client-7")")),
      golden("both", with_tokens("syr_refresh_secret", "client-7"),
             object_of(std::string(kBaseKeys) +
                       R"(,"refreshToken":"syr_refresh_secret","oauthClientId":"client-7")")),
  });
}

// The nested session must drop its absent members just as a top-level one does, with no null
// inside the event.
TEST(SessionRecordTest, EventsWriteTheirTagFirstAndRefreshedKeepsTheSessionOmissions) {
  expect_golden({
      golden("invalid", SessionEvent{SessionEvent::Invalid{.soft_logout = true}},
             R"({"type":"invalid","softLogout":true})"),
      golden("refreshed", SessionEvent{SessionEvent::Refreshed{base_session()}},
             R"({"type":"refreshed","session":)" + object_of(kBaseKeys) + "}"),
  });
}

// The client id is no token and is expected in full.
TEST(SessionRecordTest, PrintingRedactsEveryToken) {
  std::ostringstream out;
  out << with_tokens("syr_refresh_secret", "client-7");
  const std::string printed = out.str();

  EXPECT_EQ(printed,
            "Session{homeserverUrl=https://matrix.example.org, userId=@alice:example.org, "
            "deviceId=ABCDEFGH, accessToken=<redacted>, refreshToken=<redacted>, "
            "oauthClientId=client-7}");
  // Both tokens of the fixture contain "secret" and nothing else in it does, so one search covers
  // them.
  EXPECT_EQ(printed.find("secret"), std::string::npos);
}

// An absent token must leave no key behind, as a placeholder there would suggest that one exists.
TEST(SessionRecordTest, PrintingLeavesOutAnAbsentRefreshToken) {
  std::ostringstream out;
  out << base_session();
  EXPECT_EQ(out.str(),
            "Session{homeserverUrl=https://matrix.example.org, userId=@alice:example.org, "
            "deviceId=ABCDEFGH, accessToken=<redacted>}");
}

}  // namespace
}  // namespace halvorsine::records
