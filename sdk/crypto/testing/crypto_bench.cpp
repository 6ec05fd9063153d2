// Figures of the encryption bridge against a throwaway Synapse (HALVORSINE_HOMESERVER_STATE):
// - the first message into an encrypted room of `members` users with 2 devices each: tracking
//   the members, the key query, the key claim, sharing the room key and encrypting;
// - steady-state encryption and decryption, events per second;
// - the cost of one bridge call.
//
//   halvorsine_crypto_bench [members] [events]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/crypto/crypto_bridge.hpp"
#include "sdk/crypto/outgoing_request.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/test_homeserver.hpp"

namespace {

using namespace halvorsine::sdk;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using halvorsine::test_homeserver::build_path;
using halvorsine::test_homeserver::TestHomeserver;

// Fractional milliseconds keep short phases measurable once they are divided by a large call
// count, and the steady clock does not jump when the system time is adjusted.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns a bridge answer, which is JSON text or an error, into a value. A failure becomes an
// exception, so a run stops at the failed step instead of timing it.
json parsed(const halvorsine::Expected<std::string, Error>& text) {
  if (!text)
    throw std::runtime_error(text.error().message());
  return json::parse(*text);
}

// One signed-in device: the token its HTTP requests carry and the machine that does its
// cryptography. The unique_ptr makes it move-only.
struct Device {
  std::string user_id;
  std::string device_id;
  std::string token;
  std::unique_ptr<crypto::CryptoBridge> machine;
};

// Connects the machines to the homeserver: a machine only names the requests it needs, and this
// class performs them and reports the answers back. It keeps a reference to the server, which must
// outlive it. The devices' stores lie under its temporary directory, so it must also outlive the
// devices it signs in; main declares it before them for that order.
class Bench {
 public:
  explicit Bench(TestHomeserver& server) : server_(server) {}

  json request(const std::string& token, const char* method, const std::string& target,
               const json& body = json::object()) {
    // An empty token is passed for login, the one request made before a device has its own. Any
    // status but 200 ends the run, with the server's answer in the message.
    const auto answer = server_.request(method, target, token, body);
    if (answer.status != 200)
      throw std::runtime_error(std::string(method) + " " + target + ": " + answer.body);
    return answer.json();
  }

  // Sends one request the machine asked for and hands back the answer.
  void send(Device& device, const json& request) {
    const auto target = crypto::crypto_request_target(request);
    if (!target)
      throw std::runtime_error("unknown request kind");
    // The parameter hides the method of the same name, hence the explicit this.
    const auto answer = this->request(device.token, target->put ? "PUT" : "POST",
                                      target->path.target(), request.at("body"));
    // The machine moves on only when the answer comes back under the request's own id and kind:
    // the answer to a key claim, for example, carries the one-time keys that new sessions are
    // built from.
    auto marked = device.machine->mark_request_as_sent(
        request.at("id").get<std::string>(), request.at("kind").get<std::string>(), answer.dump());
    if (!marked)
      throw std::runtime_error(marked.error().message());
  }

  // Takes the list once: requests that the machine adds while these are being sent wait for the
  // next call.
  void send_outgoing(Device& device) {
    for (const auto& request : parsed(device.machine->outgoing_requests()))
      send(device, request);
  }

  Device sign_in(const halvorsine::test_homeserver::RegisteredUser& user, int n) {
    const auto login = request("", "POST", "/_matrix/client/v3/login",
                               {{"type", "m.login.password"},
                                {"identifier", {{"type", "m.id.user"}, {"user", user.user_id}}},
                                {"password", user.password}});
    Device device{user.user_id, login.at("device_id"), login.at("access_token"), nullptr};
    // The number must differ for every device, because it names the store directory; two machines
    // must not share one.
    auto opened = crypto::CryptoBridge::open(temp_.path() / ("d" + std::to_string(n)),
                                             device.user_id, device.device_id, std::nullopt);
    if (!opened)
      throw std::runtime_error(opened.error().message());
    device.machine = std::move(*opened);
    send_outgoing(device);  // uploads its device and one-time keys
    return device;
  }

  // The to-device events waiting for the device, handed to its machine.
  void receive_to_device(Device& device) {
    // No since token is given, so this is an initial sync, and the zero timeout makes the server
    // answer at once.
    const auto synced = request(device.token, "GET", "/_matrix/client/v3/sync?timeout=0");
    json changes = {{"to_device_events",
                     synced.value("to_device", json::object()).value("events", json::array())}};
    // The result is dropped; parsing it serves to throw if the machine refused the changes.
    parsed(device.machine->receive_sync_changes(changes.dump(), crypto::SenderTrust::any));
  }

 private:
  TestHomeserver& server_;
  store::testing::TempDirectory temp_;
};

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 50;
  const int events = argc > 2 ? std::atoi(argv[2]) : 1000;
  auto server = TestHomeserver::from_environment();
  Bench bench(server);

  std::vector<Device> devices;
  std::vector<std::string> users;
  for (int u = 0; u < members; ++u) {
    const auto user = server.register_user();
    users.push_back(user.user_id);
    // User 3 gets the device numbers 6 and 7, so the first device of user u stands at index 2u.
    for (int d = 0; d < 2; ++d)
      devices.push_back(bench.sign_in(user, u * 2 + d));
  }
  Device& sender = devices[0];
  // Given as initial state, the encryption event makes the room encrypted from its creation, and
  // the preset lets the others join without an invitation.
  const json encryption = {{"type", "m.room.encryption"},
                           {"state_key", ""},
                           {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
  const std::string room =
      bench
          .request(sender.token, "POST", "/_matrix/client/v3/createRoom",
                   {{"preset", "public_chat"}, {"initial_state", {encryption}}})
          .at("room_id");
  // User 0 created the room and is already in it. One join per user is enough, since membership
  // belongs to the user and not to the device.
  for (int u = 1; u < members; ++u)
    bench.request(devices[u * 2].token, "POST", build_path("/_matrix/client/v3/join", {room}));

  // The first message: what the client does before it can send into the room.
  const json users_json = users;
  // The room key lasts for all the events measured (by default it turns over every 100).
  const json settings = {{"history_visibility", "shared"}, {"rotation_period_msgs", events + 10}};
  const json hello = {{"msgtype", "m.text"}, {"body", "hello"}};
  const auto first_start = Clock::now();
  // Tracking the members makes the machine ask for their device keys, and the following send
  // performs that query. Without it the machine would not know which devices lack a session.
  if (auto tracked = sender.machine->update_tracked_users(users_json.dump()); !tracked)
    throw std::runtime_error(tracked.error().message());
  bench.send_outgoing(sender);
  // Null means that there is no session to set up. Otherwise the claim has to be answered before
  // the room key is shared, because the key travels through those sessions.
  const auto claim = parsed(sender.machine->missing_sessions(users_json.dump()));
  if (!claim.is_null())
    bench.send(sender, claim);
  // Sharing may be split into several to-device requests, and each one has to go out.
  for (const auto& share :
       parsed(sender.machine->share_room_key(room, users_json.dump(), settings.dump())))
    bench.send(sender, share);
  const auto first =
      parsed(sender.machine->encrypt_room_event(room, "m.room.message", hello.dump()));
  bench.request(sender.token, "PUT",
                build_path("/_matrix/client/v3/rooms", {room, "send", "m.room.encrypted", "first"}),
                first);
  const double first_ms = ms_since(first_start);

  // Steady state: the key is shared; encrypting is local.
  std::vector<json> encrypted;
  // The time covers building and parsing the JSON as well as the encryption itself.
  const auto encrypt_start = Clock::now();
  for (int i = 0; i < events; ++i) {
    const json content = {{"msgtype", "m.text"}, {"body", "message " + std::to_string(i)}};
    encrypted.push_back(
        parsed(sender.machine->encrypt_room_event(room, "m.room.message", content.dump())));
  }
  const double encrypt_ms = ms_since(encrypt_start);

  // Indexes 0 and 1 are the sender's own user, so 2 is the first device of another user.
  Device& receiver = devices[2];
  // Brings the shared room key to the receiver. It must come before the loop, and it stays outside
  // the measured time.
  bench.receive_to_device(receiver);
  const auto decrypt_start = Clock::now();
  for (int i = 0; i < events; ++i) {
    // These events never went through the server, so the envelope that it would add is built here,
    // with a distinct id and timestamp for each.
    const json event = {{"type", "m.room.encrypted"},
                        {"event_id", "$bench" + std::to_string(i)},
                        {"sender", sender.user_id},
                        {"origin_server_ts", 1'800'000'000'000LL + i},
                        {"room_id", room},
                        {"content", encrypted[i]}};
    const auto answer =
        parsed(receiver.machine->decrypt_room_event(room, event.dump(), crypto::SenderTrust::any));
    if (!answer.contains("event"))
      throw std::runtime_error("not decrypted: " + answer.dump());
  }
  const double decrypt_ms = ms_since(decrypt_start);

  // One call through the bridge: a trivial one, and one that runs on the machine's runtime.
  constexpr int kCalls = 20'000;
  auto calls_start = Clock::now();
  std::size_t total = 0;
  for (int i = 0; i < kCalls; ++i)
    total += receiver.machine->identity_keys().size();
  // Milliseconds to microseconds per call: 40 ms for 20,000 calls gives 2 us.
  const double plain_us = ms_since(calls_start) * 1000.0 / kCalls;
  calls_start = Clock::now();
  // A tenth of the calls, 2,000, is made here; the figure includes parsing each answer.
  for (int i = 0; i < kCalls / 10; ++i)
    total += parsed(receiver.machine->outgoing_requests()).size();
  const double runtime_us = ms_since(calls_start) * 1000.0 / (kCalls / 10);

  std::printf("first message into a room of %d members x 2 devices: %.0f ms\n", members, first_ms);
  std::printf("encrypt: %.0f events/s (%d events)\n", events * 1000.0 / encrypt_ms, events);
  std::printf("decrypt: %.0f events/s (%d events)\n", events * 1000.0 / decrypt_ms, events);
  std::printf("bridge call: %.2f us (identity keys), %.1f us (outgoing requests, on the runtime)\n",
              plain_us, runtime_us);
  // Using the total keeps the measured calls from looking unused; the exit status is 0 when it is
  // not zero.
  return total == 0;
}
