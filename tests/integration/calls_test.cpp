// Calls against the run's Synapse (delayed events and RTC transports switched on), a LiveKit
// server built from source and the token service in front of it: service discovery, media-server
// access through both token requests, joining with the delayed leave, its upkeep and leaving,
// and the room's call members.

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/calls/membership_requests.hpp"
#include "core/client/client_environment.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/raw_http.hpp"
#include "tests/integration/call_services.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::build_path;

constexpr const char* kMemberType = "org.matrix.msc3401.call.member";
constexpr std::uint64_t kLoad = 900;
constexpr std::uint64_t kRun = 901;
constexpr std::uint64_t kWatch = 902;

class Calls : public TwoUsers {
 protected:
  client::ClientEnvironment environment() override {
    auto environment = CoreFixture::environment();
    environment.loopback_http_call_services = true;
    return environment;
  }

  std::uint64_t signed_in_a() {
    const auto client = sign_in_a();
    start_and_wait_synced(client, kLoad);
    a_device_ = call("HalvorClient.session", args(), client).value.value("deviceId", "");
    return client;
  }

  std::uint64_t signed_in_b(std::uint64_t load) {
    const auto client =
        handle_of(call("HalvorClient.loginPassword",
                       args(server_.base_url(), b_.user_id, b_.password, "B", store_config("b"))));
    start_and_wait_synced(client, load);
    return client;
  }

  // A room of A's (created by raw HTTP), once A's client knows it.
  std::string known_room(std::uint64_t client, const json& options = {{"preset", "private_chat"}}) {
    const auto room = create_room(a_.access_token, options);
    wait_until([&] { return call("HalvorClient.callMembers", args(room), client).ok; });
    return room;
  }

  std::string own_state_key() const { return "_" + a_.user_id + "_" + a_device_ + "_m.call"; }

  // The content of a membership state event as the server holds it; null when there is none.
  json membership_content(const std::string& room, const std::string& state_key) {
    const auto response = server_.request(
        "GET", build_path("/_matrix/client/v3/rooms", {room, "state", kMemberType, state_key}),
        a_.access_token);
    return response.status == 200 ? response.json() : json();
  }

  json delayed_events() {
    return as(a_.access_token, "GET", "/_matrix/client/unstable/org.matrix.msc4140/delayed_events")
        .value("delayed_events", json::array());
  }

  std::vector<json> events_of(std::uint64_t listener) {
    std::vector<json> events;
    for (const auto& text : driver_.events_for(listener))
      events.push_back(json::parse(text));
    return events;
  }

  std::uint64_t joined(std::uint64_t client, const std::string& room, const std::string& service) {
    const auto answer = call("HalvorClient.joinCall", args(room, true, false, service), client);
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("$class", ""), "CallSession") << answer.value;
    return answer.value.value("$handle", std::uint64_t{0});
  }

  // A direct chat of A with B, once each of `clients` counts it as one (and as encrypted, when
  // `encrypted`).
  std::string direct_chat(const std::vector<std::uint64_t>& clients, bool encrypted = false) {
    json options = {
        {"preset", "trusted_private_chat"}, {"is_direct", true}, {"invite", {b_.user_id}}};
    if (encrypted)
      options["initial_state"] = {{{"type", "m.room.encryption"},
                                   {"state_key", ""},
                                   {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}};
    const auto room = create_room(a_.access_token, options);
    as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
    as(a_.access_token, "PUT",
       build_path("/_matrix/client/v3/user", {a_.user_id, "account_data", "m.direct"}),
       {{b_.user_id, {room}}});
    as(b_.access_token, "PUT",
       build_path("/_matrix/client/v3/user", {b_.user_id, "account_data", "m.direct"}),
       {{a_.user_id, {room}}});
    wait_until([&] {
      return std::all_of(clients.begin(), clients.end(), [&](std::uint64_t client) {
        const auto details = call("HalvorClient.roomDetails", args(room), client);
        return details.ok && details.value.value("isDirect", false) &&
               details.value.value("isEncrypted", false) == encrypted;
      });
    });
    return room;
  }

  struct Ring {
    std::uint64_t session = 0;
    json event;  // as B's watch of incoming calls reported it
  };

  // A joins the call of the direct chat `room` ringing B, whose watch `watch` reports the ring.
  Ring b_rung(std::uint64_t a, std::uint64_t b, const std::string& room, std::uint64_t watch) {
    EXPECT_TRUE(call("HalvorClient.watchIncomingCalls", args(watch), b).ok);
    const auto answer =
        call("HalvorClient.joinCall", args(room, false, true, "https://rtc.halvorsine.test"), a);
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["props"].value("rang", false), true) << answer.value;
    Ring ring{answer.value.value("$handle", std::uint64_t{0}), {}};
    wait_until([&] {
      for (const auto& event : events_of(watch))
        if (!event.value("eventId", "").empty())
          ring.event = event;
      return !ring.event.is_null();
    });
    return ring;
  }

  // Waits for the run `listener` to report B's decline.
  void expect_declined_by_b(std::uint64_t listener) {
    wait_until([&] {
      for (const auto& event : events_of(listener))
        if (event.value("type", "") == "declined")
          return event.value("user_id", "") == b_.user_id;
      return false;
    });
  }

  // Waits for the run `listener` to report an event with all of `fields`.
  void expect_reported(std::uint64_t listener, const json& fields) {
    wait_until([&] {
      for (const auto& event : events_of(listener)) {
        bool all = true;
        for (const auto& [key, value] : fields.items())
          all = all && event.contains(key) && event[key] == value;
        if (all)
          return true;
      }
      return false;
    });
  }

  // The service's request lines reach this process a little after its answers: wait for them.
  void expect_requests(const TokenService& service, const std::vector<std::string>& expected) {
    poll_until([&] { return service.requests().size() >= expected.size(); });
    EXPECT_EQ(service.requests(), expected);
  }

  std::string a_device_;
};

TEST_F(Calls, DiscoveryFindsTheHomeserversTransportsAndTheWellKnownFoci) {
  const auto client = signed_in_a();
  // The server's well-known document (over https, which nothing serves here) gives nothing; the
  // RTC transports name the service, with its trailing "/" removed.
  EXPECT_EQ(call("HalvorClient.rtcServiceUrl", args(), client).value,
            "https://rtc.halvorsine.test/livekit/jwt");
  EXPECT_EQ(call("HalvorClient.rtcSupported", args(), client).value, true);

  // A well-known document whose foci list another type first, then a LiveKit focus without a
  // URL, then one whose URL ends in "/ ": that last one, normalized, wins over the transports.
  LiveKitServer livekit;
  ASSERT_TRUE(livekit.started());
  TokenService service(server_.base_url(), livekit);
  ASSERT_TRUE(service.listening());
  auto environment = client::client_environment();
  const auto place = *sdk::api::parse_homeserver_url(service.url());
  environment.discovery_locator = [place](const sdk::ids::ServerName&, bool) { return place; };
  client::set_client_environment(environment);
  const auto other =
      handle_of(call("HalvorClient.loginPassword",
                     args(server_.base_url(), b_.user_id, b_.password, "B", store_config("b"))));
  EXPECT_EQ(call("HalvorClient.rtcServiceUrl", args(), other).value, service.url());
  EXPECT_EQ(call("HalvorClient.rtcSupported", args(), other).value, true);
}

TEST_F(Calls, MediaServerAccessComesThroughBothTokenRequestsAndLiveKitTakesIt) {
  LiveKitServer livekit;
  ASSERT_TRUE(livekit.started());
  TokenService current(server_.base_url(), livekit);
  TokenService legacy(server_.base_url(), livekit, {"--no-get-token"});
  TokenService strict(server_.base_url(), livekit, {"--refuse-delay-fields"});
  ASSERT_TRUE(current.listening() && legacy.listening() && strict.listening());
  const auto client = signed_in_a();
  const auto room = known_room(client);
  const std::string identity = a_.user_id + ":" + a_device_;

  const auto expect_access = [&](const Answer& answer) {
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["url"], livekit.ws_url());
    EXPECT_EQ(answer.value["identity"], identity);
    EXPECT_EQ(answer.value["alias"], room);
    // The media server itself accepts the token.
    const auto url = livekit.url();
    const auto port = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
    const auto validated = test_homeserver::send_raw_request(
        "127.0.0.1", port,
        {"GET", "/rtc/validate?access_token=" + answer.value["jwt"].get<std::string>(), "", {}});
    EXPECT_EQ(validated.status, 200u) << validated.body;
  };

  // Without a session the publisher's legacy request goes first; a service URL with a trailing
  // "/" and blank is asked without them.
  expect_access(call("HalvorClient.sfuConfig", args(room, current.url() + "/ "), client));
  expect_requests(current, {"/sfu/get 200 device_id,openid_token,room"});

  const auto session = joined(client, room, current.url());
  // A subscriber asks with the current request; a service without it is asked the legacy way.
  expect_access(call("CallSession.sfuConfig", args(current.url(), false), session));
  expect_requests(current, {"/sfu/get 200 device_id,openid_token,room",
                            "/get_token 200 member,openid_token,room_id,slot_id"});
  expect_access(call("CallSession.sfuConfig", args(legacy.url(), false), session));
  expect_requests(legacy, {"/get_token 404 member,openid_token,room_id,slot_id",
                           "/sfu/get 200 device_id,openid_token,room"});
  // The publisher hands its delayed leave over; a service that refuses those fields is asked
  // once more without them.
  expect_access(call("CallSession.sfuConfig", args(strict.url(), true), session));
  expect_requests(
      strict, {"/sfu/get 400 delay_cs_api_url,delay_id,delay_timeout,device_id,openid_token,room",
               "/sfu/get 200 device_id,openid_token,room"});
  EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

// Any member can write a service URL into the room, and the request carries the user's OpenID
// token: only https addresses without user info are asked (plain http only on loopback and only
// under the tests' setting).
TEST_F(Calls, TheOpenIdTokenGoesOnlyToHttpsCallServices) {
  LiveKitServer livekit;
  ASSERT_TRUE(livekit.started());
  TokenService service(server_.base_url(), livekit);
  ASSERT_TRUE(service.listening());
  const auto client = signed_in_a();
  const auto room = known_room(client);
  const std::string port = service.url().substr(service.url().rfind(':') + 1);
  const std::vector<std::string> refused = {"http://user:secret@127.0.0.1:" + port,
                                            "http://example.org:" + port, "ftp://127.0.0.1",
                                            "not a url"};
  for (const auto& url : refused) {
    SCOPED_TRACE(url);
    const auto answer = call("HalvorClient.sfuConfig", args(room, url), client);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value.value("code", ""), "call") << answer.value;
  }
  auto environment = client::client_environment();
  environment.loopback_http_call_services = false;
  client::set_client_environment(environment);
  EXPECT_EQ(
      call("HalvorClient.sfuConfig", args(room, service.url()), client).value.value("code", ""),
      "call");
  // One allowed request afterwards is the only one the service ever saw.
  environment.loopback_http_call_services = true;
  client::set_client_environment(environment);
  EXPECT_TRUE(call("HalvorClient.sfuConfig", args(room, service.url()), client).ok);
  expect_requests(service, {"/sfu/get 200 device_id,openid_token,room"});
}

TEST_F(Calls, AJoinedCallKeepsItsMembershipAliveRenewsItRestoresItAndLeaves) {
  const auto client = signed_in_a();
  const auto room = known_room(client);
  const std::string service = "https://rtc.halvorsine.test/livekit/jwt";
  const auto session = joined(client, room, service + "/");
  EXPECT_EQ(call("CallSession.rang", args(), session).value, false);
  EXPECT_EQ(call("CallSession.identity", args(), session).value, a_.user_id + ":" + a_device_);

  // The membership is published, with its delayed leave scheduled before it.
  const auto first = membership_content(room, own_state_key());
  EXPECT_EQ(first.value("application", ""), "m.call");
  EXPECT_EQ(first.value("m.call.intent", ""), "video");
  EXPECT_EQ(first.value("expires", 0), 14'400'000);
  EXPECT_FALSE(first.contains("created_ts"));
  EXPECT_EQ(first["foci_preferred"][0]["livekit_service_url"], service);
  auto pending = delayed_events();
  ASSERT_EQ(pending.size(), 1u) << pending;
  EXPECT_EQ(pending[0].value("delay", 0), 18'000);
  const auto first_start = pending[0].value("running_since", 0);

  // The page's first event is the member list, with the own device in it.
  ASSERT_TRUE(call("CallSession.run", args(kRun), session).ok);
  wait_until([&] {
    for (const auto& event : events_of(kRun))
      if (event.value("type", "") == "members" && event["members"].size() == 1 &&
          event["members"][0].value("isOwnDevice", false))
        return true;
    return false;
  });
  EXPECT_EQ(events_of(kRun).front().value("type", ""), "members");

  // The delayed leave is restarted on its clock.
  wait_until([&] {
    const auto now = delayed_events();
    return now.size() == 1 && now[0].value("running_since", 0) > first_start;
  });

  // An hour later the membership is renewed: twice the lifetime, from the same creation time.
  const auto joined_at = call("HalvorClient.callMembers", args(room), client).value[0]["joinedAt"];
  calls::advance_call_clock(1h);
  wait_until(
      [&] { return membership_content(room, own_state_key()).value("expires", 0) == 28'800'000; });
  EXPECT_EQ(membership_content(room, own_state_key())["created_ts"], joined_at);

  // Another client of the user removes the membership: the session publishes it again.
  as(a_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {room, "state", kMemberType, own_state_key()}),
     json::object());
  wait_until([&] {
    const auto content = membership_content(room, own_state_key());
    return content.value("application", "") == "m.call" && !content.contains("created_ts");
  });

  // Leaving empties it at once, and nothing publishes it again.
  EXPECT_EQ(call("CallSession.leave", args(), session).value, nullptr);
  EXPECT_EQ(membership_content(room, own_state_key()), json::object());
  wait_until([&] { return delayed_events().empty(); });
  EXPECT_EQ(membership_content(room, own_state_key()), json::object());
}

// A join whose ring cannot be sent fails, and takes its membership back at once instead of
// leaving it published until the delayed leave fires.
TEST_F(Calls, AJoinWhoseRingFailsLeavesNoMembershipBehind) {
  const auto client = signed_in_a();
  // B's room, where A may publish a membership but not ring.
  const json power = {{"events", {{"org.matrix.msc4075.rtc.notification", 100}, {kMemberType, 0}}}};
  const auto room = create_room(b_.access_token, {{"preset", "private_chat"},
                                                  {"invite", {a_.user_id}},
                                                  {"power_level_content_override", power}});
  as(a_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  wait_until([&] { return call("HalvorClient.callMembers", args(room), client).ok; });
  const auto answer =
      call("HalvorClient.joinCall", args(room, false, true, "https://rtc.halvorsine.test"), client);
  EXPECT_FALSE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value.value("errcode", ""), "M_FORBIDDEN") << answer.value;
  EXPECT_EQ(membership_content(room, own_state_key()), json::object());
}

TEST_F(Calls, ARingInADirectChatReachesTheOtherUserWhoseDeclineEndsIt) {
  const auto a = signed_in_a();
  const auto b = signed_in_b(903);
  const auto room = direct_chat({a, b});
  const auto [session, ring] = b_rung(a, b, room, 904);
  ASSERT_TRUE(call("CallSession.run", args(kRun), session).ok);

  EXPECT_EQ(ring["roomId"], room);
  EXPECT_EQ(ring["sender"], a_.user_id);
  EXPECT_EQ(ring["ring"], true);
  EXPECT_EQ(ring["intent"], "audio");
  // Each call is reported once, however often sync brings it.
  std::set<std::string> seen;
  for (const auto& event : events_of(904))
    EXPECT_TRUE(seen.insert(event.value("eventId", "") + "|" + event.dump()).second);

  EXPECT_EQ(call("HalvorClient.declineCall", args(room, ring["eventId"]), b).value, nullptr);
  expect_declined_by_b(kRun);
  EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

// The caller's page starts the session's task only once the join has answered: a decline that
// came before is reported when the task starts.
TEST_F(Calls, ADeclineThatCameBeforeTheTaskBeganIsReportedWhenItStarts) {
  const auto a = signed_in_a();
  const auto b = signed_in_b(913);
  const auto room = direct_chat({a, b});
  const auto [session, ring] = b_rung(a, b, room, 914);
  EXPECT_EQ(call("HalvorClient.declineCall", args(room, ring["eventId"]), b).value, nullptr);
  // A message after the decline: once A's timeline shows it, A's store holds the decline too.
  watched_timeline(a, room, 915);
  send_message(b_.access_token, room, {{"msgtype", "m.text"}, {"body", "after the decline"}});
  wait_until([&] {
    for (const auto& entry : apply_batches(driver_.events_for(915)))
      if (entry.value("kind", "") == "event" &&
          entry.value("content", json::object()).value("body", "") == "after the decline")
        return true;
    return false;
  });
  ASSERT_TRUE(call("CallSession.run", args(kRun), session).ok);
  expect_declined_by_b(kRun);
  EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

// In an encrypted direct chat the decline, the reactions and the raised hands travel encrypted:
// each side's task reads them once they are decrypted.
TEST_F(Calls, InAnEncryptedDirectChatDeclinesReactionsAndRaisedHandsReachTheOtherSide) {
  const auto a = signed_in_a();
  const auto b = signed_in_b(923);
  const auto room = direct_chat({a, b}, true);
  const auto [session_a, ring] = b_rung(a, b, room, 924);
  ASSERT_TRUE(call("CallSession.run", args(kRun), session_a).ok);
  EXPECT_EQ(call("HalvorClient.declineCall", args(room, ring["eventId"]), b).value, nullptr);
  expect_declined_by_b(kRun);

  // B joins after all, and hears A's raised hand and reaction once it knows A in the call.
  const auto session_b = joined(b, room, "https://rtc.halvorsine.test");
  ASSERT_TRUE(call("CallSession.run", args(925), session_b).ok);
  wait_until([&] {
    for (const auto& event : events_of(925))
      if (event.value("type", "") == "members" && event["members"].size() == 2)
        return true;
    return false;
  });
  const std::string identity_a = call("CallSession.identity", args(), session_a).value;
  EXPECT_TRUE(call("CallSession.setHandRaised", args(true), session_a).ok);
  EXPECT_TRUE(call("CallSession.sendReaction", args("🎉", "party"), session_a).ok);
  expect_reported(925, {{"type", "handRaised"}, {"identity", identity_a}, {"raised", true}});
  expect_reported(925, {{"type", "reaction"}, {"identity", identity_a}, {"emoji", "🎉"}});
  EXPECT_TRUE(call("CallSession.setHandRaised", args(false), session_a).ok);
  expect_reported(925, {{"type", "handRaised"}, {"identity", identity_a}, {"raised", false}});
  // Each is reported once, though the room's newest events are read again after decryption.
  std::size_t reactions = 0;
  for (const auto& event : events_of(925))
    reactions += event.value("type", "") == "reaction";
  EXPECT_EQ(reactions, 1u);

  // None of it went out in the clear.
  const auto page =
      as(a_.access_token, "GET",
         build_path("/_matrix/client/v3/rooms", {room, "messages"}) + "?dir=b&limit=50");
  for (const auto& event : page["chunk"])
    EXPECT_NE(event.value("type", ""), "m.reaction") << event;
  for (const auto session : {session_a, session_b})
    EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

TEST_F(Calls, ARingNobodyAnswersIsReportedUnansweredAfterThirtySeconds) {
  const auto a = signed_in_a();
  const auto room = direct_chat({a});
  const auto answer =
      call("HalvorClient.joinCall", args(room, true, true, "https://rtc.halvorsine.test"), a);
  ASSERT_TRUE(answer.ok) << answer.value;
  const auto session = answer.value.value("$handle", std::uint64_t{0});
  EXPECT_EQ(call("CallSession.rang", args(), session).value, true);
  ASSERT_TRUE(call("CallSession.run", args(kRun), session).ok);
  wait_until([&] { return !events_of(kRun).empty(); });
  calls::advance_call_clock(31s);
  wait_until([&] {
    for (const auto& event : events_of(kRun))
      if (event.value("type", "") == "unanswered")
        return true;
    return false;
  });
  EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

TEST_F(Calls, ReactionsAndRaisedHandsReachTheRunAndRingingAgainNeedsAnEmptyCall) {
  const auto client = signed_in_a();
  const auto room =
      known_room(client, {{"preset", "public_chat"},
                          {"power_level_content_override", {{"events", {{kMemberType, 0}}}}}});
  const auto session = joined(client, room, "https://rtc.halvorsine.test");
  ASSERT_TRUE(call("CallSession.run", args(kRun), session).ok);
  const std::string identity = a_.user_id + ":" + a_device_;
  const auto seen = [&](const json& expected) {
    wait_until([&] {
      for (const auto& event : events_of(kRun))
        if (event == expected)
          return true;
      return false;
    });
  };
  seen({{"type", "members"},
        {"members", call("HalvorClient.callMembers", args(room), client).value}});

  // A raised hand is one reaction, however often it is raised; lowering it redacts that one.
  EXPECT_TRUE(call("CallSession.setHandRaised", args(true), session).ok);
  EXPECT_TRUE(call("CallSession.setHandRaised", args(true), session).ok);
  seen({{"type", "handRaised"}, {"identity", identity}, {"raised", true}});
  EXPECT_TRUE(call("CallSession.sendReaction", args("👍", "thumbs up"), session).ok);
  seen({{"type", "reaction"}, {"identity", identity}, {"emoji", "👍"}});
  EXPECT_TRUE(call("CallSession.setHandRaised", args(false), session).ok);
  seen({{"type", "handRaised"}, {"identity", identity}, {"raised", false}});
  const auto page =
      as(a_.access_token, "GET",
         build_path("/_matrix/client/v3/rooms", {room, "messages"}) + "?dir=b&limit=50");
  std::size_t hands = 0;
  for (const auto& event : page["chunk"])
    hands += event.value("type", "") == "m.reaction";
  EXPECT_EQ(hands, 1u) << page;

  // Alone, ringing again rings (a group room: a plain notification, so not "rang"); once another
  // user is in the call it does not.
  EXPECT_EQ(call("CallSession.ringAgain", args(), session).value, true);
  EXPECT_EQ(call("CallSession.rang", args(), session).value, false);
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms",
                {room, "state", kMemberType, "_" + b_.user_id + "_BDEV_m.call"}),
     {{"application", "m.call"}, {"scope", "m.room"}, {"device_id", "BDEV"}});
  wait_until(
      [&] { return call("HalvorClient.callMembers", args(room), client).value.size() == 2; });
  EXPECT_EQ(call("CallSession.ringAgain", args(), session).value, false);
  EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

// In an encrypted room every participant's media key goes to the others' devices as an
// Olm-encrypted to-device message, also to a device that joins late and to a user whose devices
// the sender had never asked for before.
TEST_F(Calls, MediaKeysGoOverOlmToTheOthersDevicesAndToALateJoiner) {
  const auto c_ = server_.register_user();
  const auto a = signed_in_a();
  const auto signed_in = [&](const test_homeserver::RegisteredUser& user, const char* store,
                             std::uint64_t load) {
    const auto client = handle_of(
        call("HalvorClient.loginPassword",
             args(server_.base_url(), user.user_id, user.password, store, store_config(store))));
    start_and_wait_synced(client, load);
    return client;
  };
  const auto b = signed_in(b_, "b", 903);
  const json options = {{"preset", "private_chat"},
                        {"invite", {b_.user_id, c_.user_id}},
                        {"initial_state",
                         {{{"type", "m.room.encryption"},
                           {"state_key", ""},
                           {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}}},
                        {"power_level_content_override", {{"events", {{kMemberType, 0}}}}}};
  const auto room = create_room(a_.access_token, options);
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  const auto encrypted_for = [&](std::uint64_t client) {
    wait_until([&] {
      const auto details = call("HalvorClient.roomDetails", args(room), client);
      return details.ok && details.value.value("isEncrypted", false) &&
             details.value.value("memberCount", 0) >= 2;
    });
  };
  encrypted_for(a);
  encrypted_for(b);

  // Each run hears its own key and the keys of the others, named by participant identity.
  const auto keys_of = [&](std::uint64_t listener) {
    std::vector<json> keys;
    for (const auto& event : events_of(listener))
      if (event.value("type", "") == "key")
        keys.push_back(event);
    return keys;
  };
  const auto has_key_of = [&](std::uint64_t listener, const std::string& identity) {
    for (const auto& key : keys_of(listener))
      if (key.value("identity", "") == identity)
        return true;
    return false;
  };
  std::string identity_a;
  // The key a run holds for A last.
  const auto latest_of_a = [&](std::uint64_t listener) {
    std::string latest;
    for (const auto& key : keys_of(listener))
      if (key.value("identity", "") == identity_a)
        latest = key.value("key", "");
    return latest;
  };
  const std::string service = "https://rtc.halvorsine.test";
  const auto session_a = joined(a, room, service);
  ASSERT_TRUE(call("CallSession.run", args(kRun), session_a).ok);
  identity_a = call("CallSession.identity", args(), session_a).value;
  // Alone, the first key has index 0 and reaches the page at once.
  wait_until([&] { return has_key_of(kRun, identity_a); });
  EXPECT_EQ(keys_of(kRun).front().value("index", 99), 0) << keys_of(kRun).front();
  EXPECT_EQ(keys_of(kRun).front().value("key", "").size(), 24u);

  const auto session_b = joined(b, room, service);
  const std::string identity_b = call("CallSession.identity", args(), session_b).value;
  ASSERT_TRUE(call("CallSession.run", args(905), session_b).ok);
  wait_until([&] { return has_key_of(905, identity_a) && has_key_of(kRun, identity_b); });
  wait_until([&] { return latest_of_a(905) == latest_of_a(kRun); });

  // A user A never shared a room key with joins late, from a device that signed in just now.
  as(c_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  const auto c = signed_in(c_, "c", 906);
  encrypted_for(c);
  const auto session_c = joined(c, room, service);
  ASSERT_TRUE(call("CallSession.run", args(907), session_c).ok);
  wait_until([&] { return has_key_of(907, identity_a) && has_key_of(907, identity_b); });
  wait_until([&] {
    const std::string identity_c = call("CallSession.identity", args(), session_c).value;
    return has_key_of(kRun, identity_c) && has_key_of(905, identity_c);
  });
  // The key C holds for A is the one A uses now.
  wait_until([&] { return latest_of_a(907) == latest_of_a(kRun); });

  // A second device of B, whose devices A knew before, joins late and gets A's current key.
  const auto b2 = signed_in(b_, "b2", 908);
  encrypted_for(b2);
  const auto session_b2 = joined(b2, room, service);
  ASSERT_TRUE(call("CallSession.run", args(909), session_b2).ok);
  wait_until([&] { return has_key_of(909, identity_a) && latest_of_a(909) == latest_of_a(kRun); });
  for (const auto session : {session_a, session_b, session_c, session_b2})
    EXPECT_TRUE(call("CallSession.leave", args(), session).ok);
}

TEST_F(Calls, CallMembersFollowTheRoomsMemberships) {
  const auto client = signed_in_a();
  const auto room =
      known_room(client, {{"preset", "public_chat"},
                          {"power_level_content_override", {{"events", {{kMemberType, 0}}}}}});
  as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
  ASSERT_TRUE(call("HalvorClient.watchCallMembers", args(room, kWatch), client).ok);
  wait_until([&] { return !events_of(kWatch).empty(); });
  EXPECT_EQ(events_of(kWatch).front(), json::array());

  const std::string b_key = "_" + b_.user_id + "_BDEVICE_m.call";
  const json membership = {
      {"application", "m.call"},
      {"call_id", ""},
      {"scope", "m.room"},
      {"device_id", "BDEVICE"},
      {"m.call.intent", "audio"},
      {"foci_preferred",
       {{{"type", "livekit"}, {"livekit_service_url", " https://sfu.example.org// "}}}}};
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {room, "state", kMemberType, b_key}), membership);
  wait_until([&] { return events_of(kWatch).back().size() == 1; });
  const auto member = events_of(kWatch).back()[0];
  EXPECT_EQ(member["userId"], b_.user_id);
  EXPECT_EQ(member["identity"], b_.user_id + ":BDEVICE");
  EXPECT_EQ(member["serviceUrl"], "https://sfu.example.org");
  EXPECT_EQ(member["intent"], "audio");
  EXPECT_EQ(member["isOwnDevice"], false);
  EXPECT_TRUE(member["displayName"].is_string()) << member;
  EXPECT_EQ(call("HalvorClient.callMembers", args(room), client).value, events_of(kWatch).back());

  // A membership of an older call lifetime that has run out, and a left one, are not members.
  json expired = membership;
  expired["device_id"] = "OLD";
  expired["created_ts"] = 1000;
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms",
                {room, "state", kMemberType, "_" + b_.user_id + "_OLD_m.call"}),
     expired);
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {room, "state", kMemberType, b_key}), json::object());
  wait_until([&] { return events_of(kWatch).back() == json::array(); });
  EXPECT_EQ(call("HalvorClient.callMembers", args(room), client).value, json::array());
}

}  // namespace
}  // namespace halvorsine::integration
