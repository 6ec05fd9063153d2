// The program's log over a whole run at trace level, against a homeserver whose access tokens
// expire quickly: sign-in over a sealed store, a second account signed in by single sign-on, a
// third through an OAuth server (signed out again by revoking its tokens),
// sync, a token refresh, room operations, a sent message, calls (one exchanging media keys),
// recovery keys made and used, a password change and sign-out. No password, passphrase,
// recovery key, media key or token (login, OpenID and media-server tokens included) may appear
// in it, nor a recovery key in the files kept.

#include <spdlog/spdlog.h>

#include <boost/url/parse.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sdk/store/testing/memory_key_cache.hpp"
#include "tests/homeserver/browser_walk.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/private_homeserver.hpp"
#include "tests/integration/call_services.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/log_capture.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::build_path;
using test_homeserver::PrivateHomeserver;

constexpr auto kTokenLifetime = 5s;
constexpr std::uint64_t kSession = 1;
constexpr std::uint64_t kLoad = 2;
constexpr std::uint64_t kCall = 3;
constexpr std::uint64_t kReset = 4;
constexpr std::uint64_t kSecondLoad = 5;
constexpr std::uint64_t kEncryptedCall = 6;
constexpr std::uint64_t kSecondCall = 7;

class WholeRunLog : public CoreFixture {
 protected:
  // The events of `listener` parsed, once one of them satisfies `done` (at most 90 s).
  std::vector<json> events_when(std::uint64_t listener,
                                const std::function<bool(const json&)>& done) {
    std::vector<json> events;
    poll_until(
        [&] {
          events.clear();
          bool seen = false;
          for (const auto& text : driver_.events_for(listener)) {
            events.push_back(json::parse(text));
            seen = seen || done(events.back());
          }
          return seen;
        },
        90s);
    return events;
  }

  static void expect_ok(const Answer& answer) { EXPECT_TRUE(answer.ok) << answer.value; }
};

TEST_F(WholeRunLog, NoSecretReachesTheTraceLogOfARunThatSyncsRefreshesSendsAndRunsRoomOperations) {
  PrivateHomeserver homeserver({kTokenLifetime, /*single_sign_on=*/true});
  const auto& server = homeserver.server();
  test_homeserver::RegistrationOptions options;
  options.password = "whole-run-password-that-must-not-be-logged";
  const auto user = server.register_user(options);
  const auto other = server.register_user();
  const std::string passphrase = "whole-run-passphrase-that-must-not-be-logged";
  const auto created = server.request(
      "POST", "/_matrix/client/v3/createRoom", other.access_token,
      json{{"preset", "public_chat"},
           {"name", "logged run"},
           {"power_level_content_override",
            {{"events", {{"m.room.topic", 0}, {"org.matrix.msc3401.call.member", 0}}}}}});
  ASSERT_EQ(created.status, 200u) << created.body;
  const std::string room_id = created.json()["room_id"];

  // The sealed store's derived key is kept (as the shell keeps it in the credential store).
  auto key_cache = std::make_shared<sdk::store::testing::MemoryKeyCache>();
  sdk::store::set_store_key_cache(key_cache);

  LogCapture capture(data_directory() / "program.log");
  const auto signed_in =
      call("HalvorClient.loginPassword", args(server.base_url(), user.user_id, user.password,
                                              "Halvorsine test", store_config("acct", passphrase)));
  const auto client = handle_of(signed_in);
  const json first_session = signed_in.value["props"]["session"];

  // A second account by single sign-on: the login token crosses the core once.
  const auto& sso = homeserver.single_sign_on();
  const std::string redirect = "http://127.0.0.1:9/callback";
  const auto pending =
      call("HalvorClient.startSsoLogin",
           args(server.base_url(), store_config("sso"), redirect, sso.provider_id));
  ASSERT_TRUE(pending.ok) << pending.value;
  const std::string back = test_homeserver::sign_in_through_provider(
      pending.value["props"]["url"], redirect, sso.login, sso.password);
  const std::string login_token = back.substr(back.find("loginToken=") + 11);
  const auto sso_signed_in = call("PendingLogin.finish", args(back, "Halvorsine SSO"),
                                  pending.value.value("$handle", std::uint64_t{0}));
  const json sso_session = sso_signed_in.value["props"]["session"];
  const auto second = handle_of(sso_signed_in);

  // A third account through a homeserver's OAuth server: the code and the tokens it brings
  // cross the core, and signing out revokes them.
  PrivateHomeserver delegating({.oauth = true});
  const auto& oauth = delegating.oauth();
  const auto oauth_pending =
      call("HalvorClient.startOAuthLogin",
           args(delegating.server().base_url(), store_config("oauth"), redirect,
                json{{"name", "Halvorsine"}, {"clientUri", "https://halvorsine.test/"}}, nullptr,
                nullptr));
  ASSERT_TRUE(oauth_pending.ok) << oauth_pending.value;
  const std::string oauth_back = test_homeserver::sign_in_through_provider(
      oauth_pending.value["props"]["url"], redirect, oauth.login, oauth.password);
  std::string oauth_code;
  for (const auto& param : boost::urls::parse_uri(oauth_back)->params())
    if (param.key == "code")
      oauth_code = param.value;
  ASSERT_FALSE(oauth_code.empty()) << oauth_back;
  const auto oauth_signed_in = call("PendingLogin.finish", args(oauth_back, ""),
                                    oauth_pending.value.value("$handle", std::uint64_t{0}));
  const json oauth_session = oauth_signed_in.value["props"]["session"];
  expect_ok(call("HalvorClient.logout", args(), handle_of(oauth_signed_in)));
  expect_ok(call("HalvorClient.watchSession", args(kSession), client));
  expect_ok(call("HalvorClient.startSync", args(), client));
  expect_ok(call("HalvorClient.watchLoadState", args(kLoad), client));
  events_when(kLoad, [](const json& state) { return state == "synced"; });

  // Recovery: two recovery keys made, the older one refused, the newer one taken.
  EXPECT_TRUE(poll_until([&] {
    const auto status = call("HalvorClient.encryptionStatus", args(), client).value;
    return status.value("crossSigningComplete", false) && status.value("backupEnabled", false);
  }));
  const auto first_key = call("HalvorClient.enableRecovery", args(), client);
  ASSERT_TRUE(first_key.ok) << first_key.value;
  const auto recovery_key = call("HalvorClient.resetRecoveryKey", args(), client);
  ASSERT_TRUE(recovery_key.ok) << recovery_key.value;
  EXPECT_EQ(call("HalvorClient.recover", args(first_key.value), client).value.value("code", ""),
            "wrongRecoveryKey");
  expect_ok(call("HalvorClient.recover", args(recovery_key.value), client));

  // An identity reset: a mistyped password refused, then the password taken.
  const std::string mistyped = "whole-run-mistyped-password-that-must-not-be-logged";
  const auto reset_with = [&](const std::string& password) {
    const json answer = {{"type", "password"}, {"session", nullptr}, {"password", password}};
    return call("HalvorClient.resetIdentityWithAuth", args(answer, kReset), client);
  };
  const auto refused = reset_with(mistyped);
  EXPECT_EQ(refused.value.value("code", ""), "invalidCredentials") << refused.value;
  EXPECT_EQ(refused.value.dump().find(mistyped), std::string::npos);
  EXPECT_EQ(reset_with(user.password).value, json({{"status", "done"}}));

  // Room operations while the token runs out.
  expect_ok(call("HalvorClient.join", args(room_id, nullptr), client));
  // Room state goes only into rooms the store holds as joined: wait for sync to bring it.
  EXPECT_TRUE(poll_until([&] {
    const auto details = call("HalvorClient.roomDetails", args(room_id), client);
    return details.ok && details.value.value("memberCount", 0) == 2;
  }));
  expect_ok(call("HalvorClient.setRoomTopic", args(room_id, "a topic"), client));
  expect_ok(call("HalvorClient.setFavourite", args(room_id, true), client));
  const auto timeline =
      call("HalvorClient.timelineOf", args(room_id, json{{"type", "main"}}), client);
  ASSERT_TRUE(timeline.ok) << timeline.value;
  const auto timeline_handle = timeline.value.value("$handle", std::uint64_t{0});

  // The sync finds its token expired and renews it; a message goes out with the new one.
  const auto sessions = events_when(
      kSession, [](const json& event) { return event.value("type", "") == "refreshed"; });
  ASSERT_FALSE(sessions.empty());
  const json renewed = sessions.back().at("session");
  expect_ok(call("RoomTimeline.sendText", args("sent in a logged run", nullptr), timeline_handle));
  const auto seen_by_other = [&] {
    const auto page = server.request(
        "GET", build_path("/_matrix/client/v3/rooms", {room_id, "messages"}) + "?dir=b&limit=20",
        other.access_token);
    return page.status == 200u && page.body.find("sent in a logged run") != std::string::npos;
  };
  EXPECT_TRUE(poll_until(seen_by_other, 60s));

  // A call: media-server access bought with fresh OpenID tokens, a membership with its delayed
  // leave, and the leave.
  LiveKitServer livekit;
  ASSERT_TRUE(livekit.started());
  TokenService service(server.base_url(), livekit, {"--report-openid-tokens"});
  ASSERT_TRUE(service.listening());
  auto environment = client::client_environment();
  environment.loopback_http_call_services = true;
  client::set_client_environment(environment);
  std::vector<std::pair<std::string, std::string>> call_secrets;
  const auto keep_token = [&](const Answer& access) {
    expect_ok(access);
    call_secrets.emplace_back("a media-server token", access.value.value("jwt", ""));
  };
  keep_token(call("HalvorClient.sfuConfig", args(room_id, service.url()), client));
  const auto joined =
      call("HalvorClient.joinCall", args(room_id, true, false, service.url()), client);
  expect_ok(joined);
  const auto session = joined.value.value("$handle", std::uint64_t{0});
  expect_ok(call("CallSession.run", args(kCall), session));
  keep_token(call("CallSession.sfuConfig", args(service.url(), false), session));
  keep_token(call("CallSession.sfuConfig", args(service.url(), true), session));
  events_when(kCall, [](const json& event) { return event.value("type", "") == "members"; });
  expect_ok(call("CallSession.leave", args(), session));
  for (const auto& token : service.said_with("openid "))
    call_secrets.emplace_back("an OpenID token", token);
  EXPECT_GE(call_secrets.size(), 6u);

  // A call in an encrypted room with the second account: the media keys go both ways.
  const auto encrypted_room = server.request(
      "POST", "/_matrix/client/v3/createRoom", other.access_token,
      json{
          {"preset", "public_chat"},
          {"initial_state",
           {{{"type", "m.room.encryption"},
             {"state_key", ""},
             {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}}},
          {"power_level_content_override", {{"events", {{"org.matrix.msc3401.call.member", 0}}}}}});
  ASSERT_EQ(encrypted_room.status, 200u) << encrypted_room.body;
  const std::string call_room = encrypted_room.json()["room_id"];
  expect_ok(call("HalvorClient.startSync", args(), second));
  expect_ok(call("HalvorClient.watchLoadState", args(kSecondLoad), second));
  events_when(kSecondLoad, [](const json& state) { return state == "synced"; });
  std::vector<std::uint64_t> call_sessions;
  for (const auto& [account, listener] :
       {std::pair{client, kEncryptedCall}, {second, kSecondCall}}) {
    expect_ok(call("HalvorClient.join", args(call_room, nullptr), account));
    EXPECT_TRUE(poll_until([&] {
      const auto details = call("HalvorClient.roomDetails", args(call_room), account);
      return details.ok && details.value.value("isEncrypted", false);
    }));
    const auto answer =
        call("HalvorClient.joinCall", args(call_room, true, false, service.url()), account);
    expect_ok(answer);
    call_sessions.push_back(answer.value.value("$handle", std::uint64_t{0}));
    expect_ok(call("CallSession.run", args(listener), call_sessions.back()));
  }
  // Each run holds its own key and the other's.
  for (const auto listener : {kEncryptedCall, kSecondCall}) {
    std::vector<std::string> keys;
    EXPECT_TRUE(poll_until(
        [&] {
          keys.clear();
          for (const auto& text : driver_.events_for(listener))
            if (const auto event = json::parse(text); event.value("type", "") == "key")
              keys.push_back(event.value("key", ""));
          return keys.size() >= 2;
        },
        90s));
    for (const auto& key : keys)
      call_secrets.emplace_back("a media key", key);
  }
  for (const auto call_session : call_sessions)
    expect_ok(call("CallSession.leave", args(), call_session));
  EXPECT_GE(call_secrets.size(), 10u);

  expect_ok(call("HalvorClient.leave", args(room_id), client));

  // A password change through re-authentication: the old and the new password go out.
  const std::string new_password = "whole-run-new-password-that-must-not-be-logged";
  const auto asked =
      call("HalvorClient.changePasswordWithAuth", args(new_password, nullptr), client);
  ASSERT_EQ(asked.value.value("status", ""), "authRequired") << asked.value;
  const json answer = {
      {"type", "password"}, {"password", user.password}, {"session", asked.value.at("session")}};
  EXPECT_EQ(call("HalvorClient.changePasswordWithAuth", args(new_password, answer), client).value,
            json({{"status", "done"}}));
  const json last_session = call("HalvorClient.session", args(), client).value;
  expect_ok(call("HalvorClient.stopSync", args(), client));
  EXPECT_EQ(call("HalvorClient.logout", args(), client).value, nullptr);

  // Trace really was on for every logger, those made during the run included.
  std::vector<std::string> loggers;
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
    loggers.push_back(logger->name());
    EXPECT_EQ(logger->level(), spdlog::level::trace) << logger->name();
  });
  EXPECT_GE(loggers.size(), 3u);
  const std::string log = capture.finish();
  sdk::store::set_store_key_cache(nullptr);
  // Debug lines of the HTTP layer (request, status, time) are there: the level took effect.
  EXPECT_NE(log.find("POST /_matrix/client/v3/refresh 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /_matrix/client/v3/sync"), std::string::npos) << log;

  expect_no_secret_in(log, {
                               {"the password", user.password},
                               {"the new password", new_password},
                               {"a mistyped password", mistyped},
                               {"the passphrase", passphrase},
                               {"the first access token", first_session["accessToken"]},
                               {"the first refresh token", first_session["refreshToken"]},
                               {"the renewed access token", renewed["accessToken"]},
                               {"the renewed refresh token", renewed["refreshToken"]},
                               {"the last access token", last_session["accessToken"]},
                               {"the single sign-on login token", login_token},
                               {"the single sign-on access token", sso_session["accessToken"]},
                               {"the OAuth code", oauth_code},
                               {"the OAuth access token", oauth_session["accessToken"]},
                               {"the OAuth refresh token", oauth_session["refreshToken"]},
                               {"the first recovery key", first_key.value},
                               {"the recovery key", recovery_key.value},
                           });
  expect_no_secret_in(log, call_secrets);
  ASSERT_EQ(key_cache->entries.count("acct"), 1u);
  const auto& kept_key = key_cache->entries.at("acct");
  expect_no_secret_in(log, {{"the kept store key", kept_key},
                            {"the store key", kept_key.substr(0, kept_key.find('.'))}});
  // Nor does a recovery key reach the files the program keeps.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_directory())) {
    if (!entry.is_regular_file() || entry.path().filename() == "program.log")
      continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    for (const auto& key : {first_key.value, recovery_key.value})
      EXPECT_EQ(bytes.find(key.get<std::string>()), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace halvorsine::integration
