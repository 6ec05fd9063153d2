// Interactive verification against the run's Synapse, through the core as the page drives it:
// two sign-ins of one account verify each other by emoji, two accounts verify each other in a
// direct chat, an independent client verifies with ours both ways, and a comparison that does not
// match ends both sides. Trust follows a reset
// identity: a warning until the other side accepts it.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/child_process.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;

class Verification : public TwoUsers {
 protected:
  std::uint64_t sign_in(const test_homeserver::RegisteredUser& user, const std::string& store,
                        std::uint64_t load_listener) {
    const auto client = handle_of(
        call("HalvorClient.loginPassword", args(server_.base_url(), user.user_id, user.password,
                                                "Halvorsine " + store, store_config(store))));
    start_and_wait_synced(client, load_listener);
    return client;
  }

  // Waits until the client's own cross-signing is complete and this device is verified.
  void wait_cross_signed(std::uint64_t client) {
    wait_until([&] {
      const auto status = call("HalvorClient.encryptionStatus", args(), client).value;
      return status.value("crossSigningComplete", false) && status.value("deviceVerified", false);
    });
  }

  // The statuses a flow's watch on `listener` has sent, in order.
  std::vector<json> statuses(std::uint64_t listener) {
    std::vector<json> sent;
    for (const auto& event : driver_.events_for(listener))
      sent.push_back(json::parse(event));
    return sent;
  }

  std::vector<std::string> states(std::uint64_t listener) {
    std::vector<std::string> names;
    for (const auto& status : statuses(listener))
      names.push_back(status.value("state", ""));
    return names;
  }

  // Waits until the watch on `listener` has sent a status of `state`; answers the first one.
  json wait_for_state(std::uint64_t listener, const std::string& state) {
    json found;
    wait_until([&] {
      for (const auto& status : statuses(listener))
        if (status.value("state", "") == state) {
          found = status;
          return true;
        }
      return false;
    });
    return found;
  }

  // The flow that `watchVerificationRequests` on `listener` reported `index`th (the first by
  // default), waited for.
  json wait_for_incoming_flow(std::uint64_t listener, std::size_t index = 0) {
    wait_until([&] { return driver_.events_for(listener).size() > index; });
    const auto reported = driver_.events_for(listener);
    return reported.size() > index ? json::parse(reported[index]) : json();
  }

  static std::uint64_t handle(const json& object) {
    return object.value("$handle", std::uint64_t{0});
  }

  void flow_call(const std::string& method, std::uint64_t flow) {
    const auto answer = call("VerificationFlow." + method, args(), flow);
    EXPECT_TRUE(answer.ok) << method << ": " << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << method << ": " << answer.value;
  }

  // A request made on `requester`'s side (its flow watched on `requester_listener`) that
  // arrived on the other side as `responder` (watched on `responder_listener`): the other side
  // accepts, the requester starts the emoji comparison, the other side accepts it; both see
  // the same emojis and numbers, which the two answer.
  struct Compared {
    json requester_emojis;
    json responder_emojis;
  };
  Compared compare_emojis(std::uint64_t requester, std::uint64_t requester_listener,
                          std::uint64_t responder, std::uint64_t responder_listener) {
    wait_for_state(requester_listener, "requested");
    flow_call("accept", responder);
    wait_for_state(requester_listener, "ready");
    flow_call("startSas", requester);
    wait_for_state(responder_listener, "sasIncoming");
    flow_call("acceptSas", responder);
    return {wait_for_state(requester_listener, "emojis"),
            wait_for_state(responder_listener, "emojis")};
  }

  // The text after `prefix` of the first line of `process` that starts with it (waited for).
  std::string said_after(const ChildProcess& process, const std::string& prefix) {
    std::string found;
    wait_until([&] {
      for (const auto& line : process.lines())
        if (line.starts_with(prefix)) {
          found = line.substr(prefix.size());
          return true;
        }
      return false;
    });
    return found;
  }

  // The symbols of an `emojis` status.
  static json symbols_of(const json& status) {
    json symbols = json::array();
    for (const auto& emoji : status.value("emojis", json::array()))
      symbols.push_back(emoji.value("symbol", ""));
    return symbols;
  }

  // A request of `client`'s to verify `device`, made once its key query knows the device.
  std::uint64_t device_flow(std::uint64_t client, const std::string& device) {
    Answer requested;
    wait_until([&] {
      requested = call("HalvorClient.requestDeviceVerification", args(device), client);
      return requested.ok;
    });
    return handle(requested.value);
  }

  // Once ours (`flow`, watched on `listener`) and the independent client `other` show their
  // emojis, they must be the same seven; ours confirms and both end done.
  void confirm_with(const ChildProcess& other, std::uint64_t flow, std::uint64_t listener) {
    const auto emojis = symbols_of(wait_for_state(listener, "emojis"));
    EXPECT_EQ(emojis.size(), 7u);
    EXPECT_EQ(json::parse(said_after(other, "emojis ")), emojis);
    flow_call("confirm", flow);
    wait_for_state(listener, "done");
    wait_until([&] { return other.said("done"); });
  }

  // B joins the room he is invited to (waited for); answers it.
  std::string join_invited_room_of_b() {
    std::string joined;
    wait_until([&] {
      const auto sync = server_.request("GET", "/_matrix/client/v3/sync?timeout=0", b_.access_token,
                                        json::object());
      const auto invited =
          sync.json().value("rooms", json::object()).value("invite", json::object());
      for (const auto& [room, _] : invited.items()) {
        as(b_.access_token, "POST", test_homeserver::build_path("/_matrix/client/v3/join", {room}));
        joined = room;
      }
      return !invited.empty();
    });
    return joined;
  }

  // A asks B to verify in a direct chat, which B joins; both compare the emojis and confirm,
  // and each then trusts the other. B's incoming requests, A's flow and B's flow are watched on
  // `listeners`, `listeners` + 1 and `listeners` + 2. Answers the chat.
  struct VerifiedChat {
    std::string room;
  };
  VerifiedChat verify_in_direct_chat(std::uint64_t a, std::uint64_t b,
                                     std::uint64_t listeners = 10) {
    const auto incoming_listener = listeners;
    const auto requester_listener = listeners + 1;
    const auto responder_listener = listeners + 2;
    EXPECT_TRUE(call("HalvorClient.watchVerificationRequests", args(incoming_listener), b).ok);
    const auto requested = call("HalvorClient.requestUserVerification", args(b_.user_id), a);
    EXPECT_TRUE(requested.ok) << requested.value;
    EXPECT_EQ(requested.value.at("props"),
              (json{{"otherUserId", b_.user_id}, {"isSelfVerification", false}}));
    const auto requester = handle(requested.value);
    EXPECT_TRUE(call("VerificationFlow.watch", args(requester_listener), requester).ok);

    // B joins the direct chat that the request made; the request shows once it is read there.
    VerifiedChat chat{join_invited_room_of_b()};
    const json incoming = wait_for_incoming_flow(incoming_listener);
    EXPECT_EQ(incoming.at("props"),
              (json{{"otherUserId", a_.user_id}, {"isSelfVerification", false}}));
    const auto responder = handle(incoming);
    EXPECT_TRUE(call("VerificationFlow.watch", args(responder_listener), responder).ok);

    const auto compared =
        compare_emojis(requester, requester_listener, responder, responder_listener);
    EXPECT_EQ(compared.requester_emojis, compared.responder_emojis);
    flow_call("confirm", requester);
    flow_call("confirm", responder);
    wait_for_state(requester_listener, "done");
    wait_for_state(responder_listener, "done");
    const json verified = {
        {"hasIdentity", true}, {"verified", true}, {"verificationViolation", false}};
    EXPECT_TRUE(poll_until([&] {
      return call("HalvorClient.userTrust", args(b_.user_id), a).value == verified;
    })) << "A's trust in B: "
        << call("HalvorClient.userTrust", args(b_.user_id), a).value;
    EXPECT_TRUE(poll_until([&] {
      return call("HalvorClient.userTrust", args(a_.user_id), b).value == verified;
    })) << "B's trust in A: "
        << call("HalvorClient.userTrust", args(a_.user_id), b).value;
    return chat;
  }

  // The identity state that the room watch on `listener` last reported for `user`.
  std::string last_state(std::uint64_t listener, const std::string& user) {
    std::string state;
    for (const auto& event : driver_.events_for(listener))
      for (const auto& change : json::parse(event))
        if (change.value("userId", "") == user)
          state = change.value("state", "");
    return state;
  }

  // A starts over with a new identity, re-authenticating with the password.
  void reset_identity_of_a(std::uint64_t a) {
    const json password = {{"type", "password"}, {"session", nullptr}, {"password", a_.password}};
    const auto reset = call("HalvorClient.resetIdentityWithAuth", args(password, 50), a);
    EXPECT_EQ(reset.value, (json{{"status", "done"}}));
  }
};

TEST_F(Verification, TwoSignInsOfOneAccountVerifyEachOtherByEmoji) {
  const auto first = sign_in(a_, "a", 900);
  wait_cross_signed(first);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(10), first).ok);
  const auto second = sign_in(a_, "a2", 901);
  const std::string second_device = call("HalvorClient.session", args(), second).value["deviceId"];
  const auto before = call("HalvorClient.encryptionStatus", args(), second).value;
  EXPECT_EQ(before.value("deviceVerified", true), false) << before;
  EXPECT_EQ(before.value("crossSigningComplete", true), false) << before;

  // The new device learns of the account's identity from its key query.
  Answer requested;
  wait_until([&] {
    requested = call("HalvorClient.requestSelfVerification", args(), second);
    return requested.ok;
  });
  ASSERT_TRUE(requested.ok) << requested.value;
  EXPECT_EQ(requested.value.at("$class"), "VerificationFlow");
  EXPECT_EQ(requested.value.at("props"),
            (json{{"otherUserId", a_.user_id}, {"isSelfVerification", true}}));
  const auto requester = handle(requested.value);
  ASSERT_TRUE(call("VerificationFlow.watch", args(20), requester).ok);

  const json incoming = wait_for_incoming_flow(10);
  EXPECT_EQ(incoming.at("props"),
            (json{{"otherUserId", a_.user_id}, {"isSelfVerification", true}}));
  const auto responder = handle(incoming);
  EXPECT_EQ(call("VerificationFlow.isSelfVerification", args(), responder).value, true);
  ASSERT_TRUE(call("VerificationFlow.watch", args(11), responder).ok);
  EXPECT_EQ(wait_for_state(11, "incoming"),
            (json{{"state", "incoming"}, {"otherUser", a_.user_id}, {"isSelf", true}}));

  const auto compared = compare_emojis(requester, 20, responder, 11);
  ASSERT_EQ(compared.requester_emojis.at("emojis").size(), 7u) << compared.requester_emojis;
  EXPECT_EQ(compared.requester_emojis, compared.responder_emojis);
  EXPECT_EQ(compared.requester_emojis.at("decimals").size(), 3u);

  flow_call("confirm", requester);
  flow_call("confirm", responder);
  wait_for_state(20, "done");
  wait_for_state(11, "done");
  EXPECT_EQ(states(20), (std::vector<std::string>{"requested", "ready", "sasStarted", "emojis",
                                                  "confirmed", "done"}))
      << "the requester's statuses";
  EXPECT_EQ(states(11).front(), "incoming");
  EXPECT_EQ(states(11).back(), "done");

  // The new device is cross-signed, and the secrets came to it from the first one.
  wait_cross_signed(second);
  wait_until([&] {
    for (const auto& device : call("HalvorClient.devices", args(), first).value)
      if (device.value("deviceId", "") == second_device)
        return device.value("isVerified", false) && device.value("crossSignedByOwner", false);
    return false;
  });
}

TEST_F(Verification, ARequestToAllOwnSessionsEndsOnTheOthersOnceOneAnswersIt) {
  // Requests go to the sessions that the account's identity signed: the second one signs
  // itself with the recovery key.
  const auto first = sign_in(a_, "a", 900);
  wait_cross_signed(first);
  wait_until([&] {
    return call("HalvorClient.encryptionStatus", args(), first).value.value("backupEnabled", false);
  });
  const auto key = call("HalvorClient.enableRecovery", args(), first);
  ASSERT_TRUE(key.ok) << key.value;
  const auto second = sign_in(a_, "a2", 901);
  ASSERT_TRUE(call("HalvorClient.recover", args(key.value), second).ok);
  wait_cross_signed(second);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(10), first).ok);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(11), second).ok);
  const auto newcomer = sign_in(a_, "a3", 902);

  // Each request goes to both older sessions; `answering` takes it, the other must see it end
  // (without answering anything itself).
  const auto request = [&](std::size_t index, std::uint64_t listeners) {
    Answer requested;
    wait_until([&] {
      requested = call("HalvorClient.requestSelfVerification", args(), newcomer);
      return requested.ok;
    });
    EXPECT_TRUE(call("VerificationFlow.watch", args(listeners), handle(requested.value)).ok);
    const auto at_first = handle(wait_for_incoming_flow(10, index));
    const auto at_second = handle(wait_for_incoming_flow(11, index));
    EXPECT_TRUE(call("VerificationFlow.watch", args(listeners + 1), at_first).ok);
    EXPECT_TRUE(call("VerificationFlow.watch", args(listeners + 2), at_second).ok);
    wait_for_state(listeners + 1, "incoming");
    wait_for_state(listeners + 2, "incoming");
    return at_first;
  };

  // Accepted on the first: the request is ready there and ends on the second.
  const auto accepted = request(0, 20);
  flow_call("accept", accepted);
  wait_for_state(20, "ready");
  const auto accepted_elsewhere = wait_for_state(22, "cancelled");
  EXPECT_EQ(accepted_elsewhere.at("byUs"), false) << accepted_elsewhere;
  EXPECT_EQ(states(22), (std::vector<std::string>{"incoming", "cancelled"}));
  flow_call("cancel", accepted);  // one request at a time between two sessions
  wait_for_state(20, "cancelled");

  // Declined on the first: it ends on the requester and on the second.
  flow_call("cancel", request(1, 30));
  EXPECT_EQ(wait_for_state(30, "cancelled").at("byUs"), false);
  EXPECT_EQ(wait_for_state(32, "cancelled").at("byUs"), false);
  EXPECT_EQ(states(32), (std::vector<std::string>{"incoming", "cancelled"}));
}

TEST_F(Verification, ARequestInADirectChatEndsOnTheOtherSessionOnceOneAnswersIt) {
  const auto a = sign_in(a_, "a", 900);
  const auto b = sign_in(b_, "b", 901);
  const auto b_elsewhere = sign_in(b_, "b2", 902);
  wait_cross_signed(a);
  wait_cross_signed(b);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(10), b).ok);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(11), b_elsewhere).ok);
  const auto requested = call("HalvorClient.requestUserVerification", args(b_.user_id), a);
  ASSERT_TRUE(requested.ok) << requested.value;
  ASSERT_TRUE(call("VerificationFlow.watch", args(20), handle(requested.value)).ok);
  join_invited_room_of_b();

  // Both of B's sessions show the request; the first accepts, and it ends on the other.
  const auto at_b = handle(wait_for_incoming_flow(10));
  const auto at_elsewhere = handle(wait_for_incoming_flow(11));
  ASSERT_TRUE(call("VerificationFlow.watch", args(21), at_b).ok);
  ASSERT_TRUE(call("VerificationFlow.watch", args(22), at_elsewhere).ok);
  wait_for_state(21, "incoming");
  wait_for_state(22, "incoming");
  flow_call("accept", at_b);
  wait_for_state(20, "ready");
  EXPECT_EQ(wait_for_state(22, "cancelled").at("byUs"), false);
  EXPECT_EQ(states(22), (std::vector<std::string>{"incoming", "cancelled"}));
  EXPECT_EQ(states(21), (std::vector<std::string>{"incoming", "ready"}));
}

TEST_F(Verification, AnIndependentClientVerifiesWithOursByEmojiInBothDirections) {
  const std::filesystem::path dir = HALVORSINE_INDEPENDENT_CLIENT_DIR;
  if (!std::filesystem::exists(dir / "node_modules" / "matrix-js-sdk"))
    GTEST_SKIP() << "the independent client's packages are not installed (npm ci in " << dir << ")";
  const auto ours = sign_in(a_, "a", 900);
  wait_cross_signed(ours);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(10), ours).ok);
  const auto verifier = [&](const std::string& role) {
    return std::vector<std::string>{
        "node", (dir / "verifier.mjs").string(), server_.base_url(), a_.user_id, a_.password, role};
  };

  {
    // It asks; ours accepts and takes up the comparison it starts.
    ChildProcess other(verifier("request"));
    const auto responder = handle(wait_for_incoming_flow(10));
    ASSERT_TRUE(call("VerificationFlow.watch", args(11), responder).ok);
    EXPECT_EQ(wait_for_state(11, "incoming").value("isSelf", false), true);
    flow_call("accept", responder);
    wait_for_state(11, "sasIncoming");
    flow_call("acceptSas", responder);
    confirm_with(other, responder, 11);
  }
  {
    // Ours asks the new device; it accepts, ours starts the comparison.
    ChildProcess other(verifier("respond"));
    const std::string device = said_after(other, "device ");
    const auto requester = device_flow(ours, device);
    ASSERT_TRUE(call("VerificationFlow.watch", args(20), requester).ok);
    wait_for_state(20, "ready");
    flow_call("startSas", requester);
    confirm_with(other, requester, 20);
    wait_until([&] {
      for (const auto& listed : call("HalvorClient.devices", args(), ours).value)
        if (listed.value("deviceId", "") == device)
          return listed.value("isVerified", false);
      return false;
    });
  }
}

TEST_F(Verification, AMismatchEndsBothSidesAndCancellingAReadyRequestEndsIt) {
  const auto first = sign_in(a_, "a", 900);
  wait_cross_signed(first);
  ASSERT_TRUE(call("HalvorClient.watchVerificationRequests", args(10), first).ok);
  const auto second = sign_in(a_, "a2", 901);
  const std::string first_device = call("HalvorClient.session", args(), first).value["deviceId"];

  // Asked of one device this time.
  const auto requester = device_flow(second, first_device);
  ASSERT_TRUE(call("VerificationFlow.watch", args(20), requester).ok);
  const auto responder = handle(wait_for_incoming_flow(10));
  ASSERT_TRUE(call("VerificationFlow.watch", args(11), responder).ok);

  // Before the request is ready there is no emoji comparison to start or to answer.
  wait_for_state(20, "requested");
  const auto early = call("VerificationFlow.startSas", args(), requester);
  EXPECT_EQ(early.value, error("sdk", "emoji verification unavailable"));
  const auto no_sas = call("VerificationFlow.acceptSas", args(), responder);
  EXPECT_EQ(no_sas.value, error("sdk", "no emoji verification in progress"));

  compare_emojis(requester, 20, responder, 11);
  flow_call("mismatch", requester);
  const auto ours = wait_for_state(20, "cancelled");
  const auto theirs = wait_for_state(11, "cancelled");
  EXPECT_EQ(ours.at("byUs"), true) << ours;
  EXPECT_EQ(theirs.at("byUs"), false) << theirs;
  EXPECT_FALSE(theirs.at("reason").get<std::string>().empty());

  // A second request, cancelled while ready: cancel ends the request itself.
  Answer again;
  wait_until([&] {
    again = call("HalvorClient.requestDeviceVerification", args(first_device), second);
    return again.ok;
  });
  ASSERT_TRUE(call("VerificationFlow.watch", args(21), handle(again.value)).ok);
  wait_until([&] { return driver_.events_for(10).size() == 2; });
  const auto second_responder = handle(json::parse(driver_.events_for(10)[1]));
  ASSERT_TRUE(call("VerificationFlow.watch", args(12), second_responder).ok);
  flow_call("accept", second_responder);
  wait_for_state(21, "ready");
  flow_call("cancel", second_responder);
  EXPECT_EQ(wait_for_state(12, "cancelled").at("byUs"), true);
  EXPECT_EQ(wait_for_state(21, "cancelled").at("byUs"), false);
}

TEST_F(Verification, RequestsThatCannotBeMadeFailWithTheirCause) {
  const auto client = sign_in(a_, "a", 900);
  wait_cross_signed(client);
  struct Case {
    std::string method;
    json arguments;
    json answer;
  };
  const std::vector<Case> cases = {
      {"requestDeviceVerification", args("NO SUCH DEVICE"),
       error("invalidId", "invalid identifier: unknown device")},
      {"requestUserVerification", args("not a user id"), nullptr},
      // B never signed in through a client, so he has no cross-signing identity.
      {"requestUserVerification", args(b_.user_id),
       error("sdk", "they haven't set up cross-signing")},
  };
  for (const auto& c : cases) {
    const auto answer = call("HalvorClient." + c.method, c.arguments, client);
    EXPECT_FALSE(answer.ok) << c.method << " " << c.arguments;
    if (c.answer.is_null()) {
      EXPECT_EQ(answer.value.value("code", ""), "invalidId") << answer.value;
    } else {
      EXPECT_EQ(answer.value, c.answer) << c.method;
    }
  }
}

TEST_F(Verification, TwoAccountsVerifyEachOtherInADirectChat) {
  const auto a = sign_in(a_, "a", 900);
  const auto b = sign_in(b_, "b", 901);
  wait_cross_signed(a);
  wait_cross_signed(b);
  EXPECT_EQ(call("HalvorClient.userTrust", args(b_.user_id), a).value,
            (json{{"hasIdentity", true}, {"verified", false}, {"verificationViolation", false}}));
  const auto verified_chat = verify_in_direct_chat(a, b);

  // Each now trusts the other's identity, and the chat shows B's identity as verified.
  ASSERT_TRUE(call("HalvorClient.watchIdentityChanges", args(verified_chat.room, 30), a).ok);
  EXPECT_TRUE(poll_until([&] { return last_state(30, b_.user_id) == "verified"; }))
      << "the chat's identity changes: " << json(driver_.events_for(30));
  EXPECT_EQ(call("HalvorClient.userTrust", args("not a user"), a).value.value("code", ""),
            "invalidId");
  EXPECT_EQ(call("HalvorClient.acknowledgeIdentity", args("@nobody:localhost"), a).value,
            error("sdk", "unknown identity"));
}

TEST_F(Verification, TheSameTwoAccountsVerifyAgainAfterAVerificationAndAfterACancel) {
  const auto a = sign_in(a_, "a", 900);
  const auto b = sign_in(b_, "b", 901);
  wait_cross_signed(a);
  wait_cross_signed(b);
  verify_in_direct_chat(a, b);  // B's incoming requests on 10

  // Each later request goes into the same direct chat; its comparison must start afresh
  // rather than be taken for a second comparison running beside the finished one.
  struct Again {
    std::uint64_t requester;
    std::uint64_t responder;
  };
  const auto request_again = [&](std::size_t index, std::uint64_t listeners) {
    const auto requested = call("HalvorClient.requestUserVerification", args(b_.user_id), a);
    EXPECT_TRUE(requested.ok) << requested.value;
    const Again flows{handle(requested.value), handle(wait_for_incoming_flow(10, index))};
    EXPECT_TRUE(call("VerificationFlow.watch", args(listeners), flows.requester).ok);
    EXPECT_TRUE(call("VerificationFlow.watch", args(listeners + 1), flows.responder).ok);
    const auto compared =
        compare_emojis(flows.requester, listeners, flows.responder, listeners + 1);
    EXPECT_EQ(symbols_of(compared.requester_emojis).size(), 7u) << json(states(listeners));
    EXPECT_EQ(compared.requester_emojis, compared.responder_emojis);
    return flows;
  };

  // After a finished verification: compared, then cancelled by the requester.
  const auto second = request_again(1, 20);
  flow_call("cancel", second.requester);
  EXPECT_EQ(wait_for_state(20, "cancelled").at("byUs"), true);
  EXPECT_EQ(wait_for_state(21, "cancelled").at("byUs"), false);

  // After a cancelled one: compared and confirmed by both.
  const auto third = request_again(2, 30);
  flow_call("confirm", third.requester);
  flow_call("confirm", third.responder);
  wait_for_state(30, "done");
  wait_for_state(31, "done");

  // At once after a finished one, before either side's next sync.
  const auto fourth = request_again(3, 40);
  flow_call("cancel", fourth.requester);
  wait_for_state(41, "cancelled");
}

TEST_F(Verification, AResetIdentityWarnsUntilAcceptedAndIsAVerificationViolationOnceVerified) {
  const auto a = sign_in(a_, "a", 900);
  const auto b = sign_in(b_, "b", 901);
  wait_cross_signed(a);
  wait_cross_signed(b);
  // A room the two share, whose members' identity states B watches; B sees A's identity.
  const json encryption = {{"type", "m.room.encryption"},
                           {"state_key", ""},
                           {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
  const std::string room = create_room(
      a_.access_token,
      {{"preset", "private_chat"}, {"invite", {b_.user_id}}, {"initial_state", {encryption}}});
  as(b_.access_token, "POST", test_homeserver::build_path("/_matrix/client/v3/join", {room}));
  wait_until([&] { return call("HalvorClient.roomDetails", args(room), b).ok; });
  ASSERT_TRUE(call("HalvorClient.watchIdentityChanges", args(room, 30), b).ok);
  const json unverified = {
      {"hasIdentity", true}, {"verified", false}, {"verificationViolation", false}};
  EXPECT_EQ(call("HalvorClient.userTrust", args(a_.user_id), b).value, unverified);

  // Never verified: the new identity is a pin violation until B accepts it.
  reset_identity_of_a(a);
  EXPECT_TRUE(poll_until([&] { return last_state(30, a_.user_id) == "pinViolation"; }))
      << json(driver_.events_for(30));
  ASSERT_TRUE(call("HalvorClient.acknowledgeIdentity", args(a_.user_id), b).ok);
  EXPECT_TRUE(poll_until([&] { return last_state(30, a_.user_id) == "pinned"; }))
      << json(driver_.events_for(30));

  // Verified, then reset: a verification violation, which accepting withdraws.
  verify_in_direct_chat(a, b, 100);
  EXPECT_TRUE(poll_until([&] {
    return call("HalvorClient.userTrust", args(a_.user_id), b).value.value("verified", false);
  }));
  reset_identity_of_a(a);
  const json violated = {
      {"hasIdentity", true}, {"verified", false}, {"verificationViolation", true}};
  EXPECT_TRUE(poll_until([&] {
    return call("HalvorClient.userTrust", args(a_.user_id), b).value == violated;
  })) << call("HalvorClient.userTrust", args(a_.user_id), b).value;
  EXPECT_TRUE(poll_until([&] { return last_state(30, a_.user_id) == "verificationViolation"; }))
      << json(driver_.events_for(30));
  ASSERT_TRUE(call("HalvorClient.acknowledgeIdentity", args(a_.user_id), b).ok);
  EXPECT_EQ(call("HalvorClient.userTrust", args(a_.user_id), b).value, unverified);
  EXPECT_TRUE(poll_until([&] {
    const auto state = last_state(30, a_.user_id);
    return state != "verificationViolation" && state != "pinViolation";
  })) << json(driver_.events_for(30));
}

}  // namespace
}  // namespace halvorsine::integration
