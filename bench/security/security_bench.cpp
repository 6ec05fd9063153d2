// Times, through the core as the page drives it and against a Synapse of its own on loopback:
// a full emoji self-verification of a new sign-in by the first one (request, accept, start,
// accept, both confirms; until both watches say done), a few rounds with a new sign-in each;
// and `recover` by recovery key on a new sign-in when the key backup holds 1,000 room keys
// (secrets opened and imported, this device signed, the whole backup imported), three rounds
// with a new sign-in each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/client/client_environment.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "tests/driver/core_test_driver.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/private_homeserver.hpp"

using namespace halvorsine;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kVerificationRounds = 3;
constexpr int kRoomKeys = 1000;
constexpr int kSenders = 8;
constexpr int kRecoverRounds = 3;

class Bench {
 public:
  Bench(const test_homeserver::TestHomeserver& server, test_homeserver::RegisteredUser user)
      : server_(server), user_(std::move(user)) {}

  json call(const std::string& method, const json& args,
            std::optional<std::uint64_t> self = std::nullopt) {
    const auto answer = driver_.call(method, args.dump(), self);
    if (!answer.ok)
      throw std::runtime_error(method + ": " + answer.json);
    return json::parse(answer.json);
  }

  // The call's answer, or nothing when it failed.
  std::optional<json> try_call(const std::string& method, const json& args, std::uint64_t self) {
    const auto answer = driver_.call(method, args.dump(), self);
    if (!answer.ok)
      return std::nullopt;
    return json::parse(answer.json);
  }

  // Waits (at most `patience`) until `done` holds; answers whether it did.
  template <class Done>
  bool wait_at_most(std::chrono::seconds patience, Done done) {
    const auto deadline = Clock::now() + patience;
    while (!done()) {
      if (Clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Waits (at most five minutes) until `done` holds.
  template <class Done>
  void wait(const char* what, Done done) {
    if (!wait_at_most(std::chrono::minutes(5), done))
      throw std::runtime_error(std::string("timed out waiting for ") + what);
  }

  std::uint64_t sign_in(const std::string& store) {
    const auto client = call("HalvorClient.loginPassword",
                             json::array({server_.base_url(), user_.user_id, user_.password,
                                          "bench " + store, json{{"location", store}}}))
                            .at("$handle")
                            .get<std::uint64_t>();
    call("HalvorClient.startSync", json::array(), client);
    const auto listener = next_listener();
    call("HalvorClient.watchLoadState", json::array({listener}), client);
    wait("sync", [&] { return has_event(listener, json("synced")); });
    return client;
  }

  json status(std::uint64_t client) {
    return call("HalvorClient.encryptionStatus", json::array(), client);
  }

  bool has_event(std::uint64_t listener, const json& wanted) {
    for (const auto& event : driver_.events_for(listener))
      if (json::parse(event) == wanted)
        return true;
    return false;
  }

  bool has_state(std::uint64_t listener, const std::string& state) {
    for (const auto& event : driver_.events_for(listener))
      if (json::parse(event).value("state", "") == state)
        return true;
    return false;
  }

  std::uint64_t next_listener() { return ++listeners_; }

  // One self-verification of a new sign-in by the first one (which watches requests on
  // `requests`); answers its seconds.
  double verify_new_sign_in(std::uint64_t requests, const std::string& store) {
    const auto second = sign_in(store);
    const std::size_t seen = driver_.events_for(requests).size();
    json requested;
    wait("the own identity", [&] {
      const auto answer = driver_.call("HalvorClient.requestSelfVerification", "[]", second);
      if (answer.ok)
        requested = json::parse(answer.json);
      return answer.ok;
    });
    // The request above is the start of the round.
    const auto start = Clock::now();
    const auto requester = requested.at("$handle").get<std::uint64_t>();
    const auto requester_watch = next_listener();
    call("VerificationFlow.watch", json::array({requester_watch}), requester);
    wait("the incoming request", [&] { return driver_.events_for(requests).size() > seen; });
    const auto responder =
        json::parse(driver_.events_for(requests)[seen]).at("$handle").get<std::uint64_t>();
    const auto responder_watch = next_listener();
    call("VerificationFlow.watch", json::array({responder_watch}), responder);
    call("VerificationFlow.accept", json::array(), responder);
    wait("ready", [&] { return has_state(requester_watch, "ready"); });
    call("VerificationFlow.startSas", json::array(), requester);
    wait("the emoji start", [&] { return has_state(responder_watch, "sasIncoming"); });
    call("VerificationFlow.acceptSas", json::array(), responder);
    wait("the emojis", [&] {
      return has_state(requester_watch, "emojis") && has_state(responder_watch, "emojis");
    });
    call("VerificationFlow.confirm", json::array(), requester);
    call("VerificationFlow.confirm", json::array(), responder);
    wait("done",
         [&] { return has_state(requester_watch, "done") && has_state(responder_watch, "done"); });
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  const test_homeserver::TestHomeserver& server_;
  test_homeserver::RegisteredUser user_;
  testing::CoreTestDriver driver_;
  std::uint64_t listeners_ = 1000;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
  test_homeserver::PrivateHomeserver homeserver;
  const auto& server = homeserver.server();
  const auto user = server.register_user();
  sdk::store::testing::TempDirectory data;
  client::set_client_environment({data.path(), {}});
  int status = 0;
  try {
    Bench bench(server, user);
    const auto first = bench.sign_in("first");
    bench.wait("cross-signing", [&] {
      const auto now = bench.status(first);
      return now.value("crossSigningComplete", false) && now.value("backupEnabled", false);
    });
    const auto requests = bench.next_listener();
    bench.call("HalvorClient.watchVerificationRequests", json::array({requests}), first);
    std::vector<double> rounds;
    for (int round = 0; round < kVerificationRounds; ++round)
      rounds.push_back(bench.verify_new_sign_in(requests, "second" + std::to_string(round)));
    std::printf("emoji self-verification: %.3f s (median of %zu rounds, min %.3f s)\n",
                median(rounds), rounds.size(), *std::min_element(rounds.begin(), rounds.end()));

    // The room keys, made the way the client makes them: senders (more sign-ins of the account)
    // each send into a room of their own that takes a new room key for every message; each
    // shares its key with the account's devices, and the first one, holding the backup key,
    // backs every key up. The senders work side by side, so the keys come quickly.
    const std::string key =
        bench.call("HalvorClient.enableRecovery", json::array(), first).get<std::string>();
    const auto version =
        server.request("GET", "/_matrix/client/v3/room_keys/version", user.access_token)
            .json()
            .value("version", "");
    const json encryption = {
        {"type", "m.room.encryption"},
        {"state_key", ""},
        {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}, {"rotation_period_msgs", 1}}}};
    const auto keys_start = Clock::now();
    std::vector<std::uint64_t> timelines;
    for (int sender = 0; sender < kSenders; ++sender) {
      const auto client = bench.sign_in("sender" + std::to_string(sender));
      const std::string room =
          server
              .request("POST", "/_matrix/client/v3/createRoom", user.access_token,
                       json{{"preset", "private_chat"}, {"initial_state", {encryption}}})
              .json()
              .at("room_id");
      bench.wait("the sender's room", [&] {
        return bench.try_call("HalvorClient.timeline", json::array({room}), client).has_value();
      });
      timelines.push_back(bench.call("HalvorClient.timeline", json::array({room}), client)
                              .at("$handle")
                              .get<std::uint64_t>());
    }
    for (int i = 0; i < kRoomKeys; ++i)
      bench.call("RoomTimeline.sendText", json::array({"message " + std::to_string(i), nullptr}),
                 timelines[static_cast<std::size_t>(i % kSenders)]);
    std::size_t backed_up = 0;
    std::size_t reported = 0;
    int nudges = 0;
    std::size_t last_count = 0;
    auto last_growth = Clock::now();
    // On a busy machine the keys come slowly: the figure names the keys the backup held.
    bench.wait_at_most(std::chrono::minutes(20), [&] {
      // The whole backup is read each time: once a second, not to slow the server down.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      // The client backs keys up after a sync turn: once the senders are done, nothing else
      // would end the first sign-in's sync for the last keys.
      server.request("PUT",
                     test_homeserver::build_path("/_matrix/client/v3/user",
                                                 {user.user_id, "account_data", "bench.nudge"}),
                     user.access_token, json{{"at", ++nudges}});
      const auto keys = server
                            .request("GET", "/_matrix/client/v3/room_keys/keys?version=" + version,
                                     user.access_token)
                            .json();
      if (!keys.is_object() || !keys.contains("rooms") || !keys["rooms"].is_object())
        return false;
      backed_up = 0;
      for (const auto& [room, sessions] : keys["rooms"].items())
        if (sessions.is_object() && sessions.contains("sessions"))
          backed_up += sessions["sessions"].size();
      if (backed_up != last_count) {
        last_count = backed_up;
        last_growth = Clock::now();
      } else if (Clock::now() - last_growth > std::chrono::minutes(1)) {
        return true;  // no more keys are coming: the figure names the count held
      }
      if (backed_up >= reported + 100) {
        reported = backed_up;
        std::printf("  %zu room keys backed up\n", backed_up);
      }
      return backed_up >= static_cast<std::size_t>(kRoomKeys);
    });
    std::printf("%zu room keys made and backed up in %.1f s by %d senders\n", backed_up,
                std::chrono::duration<double>(Clock::now() - keys_start).count(), kSenders);
    std::vector<double> recoveries;
    for (int round = 0; round < kRecoverRounds; ++round) {
      const auto later = bench.sign_in("later" + std::to_string(round));
      const auto start = Clock::now();
      bench.call("HalvorClient.recover", json::array({key}), later);
      recoveries.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("recover by key with %zu backed-up room keys: %.3f s (median of %zu, min %.3f s)\n",
                backed_up, median(recoveries), recoveries.size(),
                *std::min_element(recoveries.begin(), recoveries.end()));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    status = 1;
  }
  client::set_client_environment({});
  return status;
}
