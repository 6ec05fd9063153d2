// Uploads a 50 MiB file through the core, as the page does (a call frame with the file as its
// attachment, `RoomTimeline.uploadFile`), to a Synapse of its own on loopback: into a plain
// room and into an encrypted one, a few rounds each. Prints the speed (MB/s, the median round)
// and the process's peak resident memory during each kind of upload, above what it held with
// the call frame built. The frame is the shell's one copy of the file, which the core takes over
// as the call's attachment; what the peak adds on top of it is the core's own use.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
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

constexpr std::size_t kFileSize = 50 * 1024 * 1024;
constexpr int kRounds = 3;

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0)
      return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// Starts the peak (VmHWM) afresh at the current resident size.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

json call(testing::CoreTestDriver& driver, const std::string& method, const json& args,
          std::optional<std::uint64_t> self = std::nullopt) {
  const auto answer = driver.call(method, args.dump(), self);
  if (!answer.ok)
    throw std::runtime_error(method + ": " + answer.json);
  return json::parse(answer.json);
}

struct Round {
  double seconds = 0;
  long peak_above_baseline_kib = 0;
};

Round upload_once(testing::CoreTestDriver& driver, std::uint64_t timeline, std::uint64_t listener) {
  testing::Bytes file(kFileSize);
  for (std::size_t i = 0; i < file.size(); i += 4096)
    file[i] = static_cast<std::uint8_t>(i / 4096);
  auto frame = testing::make_call_frame(
      "RoomTimeline.uploadFile", timeline,
      json::array({json{{"$bytes", 0}}, "application/octet-stream", listener}).dump(), {file});
  testing::Bytes().swap(file);
  // The frame (the file as the shell hands it over) is resident from here on.
  const long baseline = status_kib("VmRSS");
  reset_peak();
  const auto start = Clock::now();
  const auto answer = driver.call_frame(std::move(frame), std::chrono::minutes(5));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!answer.ok)
    throw std::runtime_error("upload failed: " + answer.json);
  return {seconds, status_kib("VmHWM") - baseline};
}

void report(const char* kind, std::vector<Round> rounds) {
  std::sort(rounds.begin(), rounds.end(),
            [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
  const Round& median = rounds[rounds.size() / 2];
  long peak = 0;
  for (const auto& round : rounds)
    peak = std::max(peak, round.peak_above_baseline_kib);
  std::printf(
      "%-9s %6.1f MB/s (median of %zu, %.2f s)   peak RSS above the frame %.1f MiB (file %.0f "
      "MiB)\n",
      kind, static_cast<double>(kFileSize) / 1e6 / median.seconds, rounds.size(), median.seconds,
      static_cast<double>(peak) / 1024.0, static_cast<double>(kFileSize) / (1024.0 * 1024.0));
}

}  // namespace

int main() {
  test_homeserver::PrivateHomeserver homeserver;
  const auto& server = homeserver.server();
  const auto user = server.register_user();
  sdk::store::testing::TempDirectory data;
  client::set_client_environment({data.path(), {}});

  const auto create_room = [&](bool encrypted) {
    json options = {{"preset", "private_chat"}};
    if (encrypted) {
      options["initial_state"] = {{{"type", "m.room.encryption"},
                                   {"state_key", ""},
                                   {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}};
    }
    return server.request("POST", "/_matrix/client/v3/createRoom", user.access_token, options)
        .json()
        .at("room_id")
        .get<std::string>();
  };
  const std::string plain_room = create_room(false);
  const std::string encrypted_room = create_room(true);

  int status = 0;
  {
    testing::CoreTestDriver driver;
    const auto client = call(driver, "HalvorClient.loginPassword",
                             json::array({server.base_url(), user.user_id, user.password,
                                          "upload bench", json{{"location", "bench"}}}))
                            .at("$handle")
                            .get<std::uint64_t>();
    call(driver, "HalvorClient.startSync", json::array(), client);
    call(driver, "HalvorClient.watchLoadState", json::array({1}), client);
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    bool synced = false;
    while (!synced && Clock::now() < deadline) {
      for (const auto& event : driver.wait_for_events(1, 1, std::chrono::seconds(1)))
        synced = synced || json::parse(event) == "synced";
    }
    const auto timeline_of = [&](const std::string& room) {
      return call(driver, "HalvorClient.timelineOf", json::array({room, json{{"type", "main"}}}),
                  client)
          .at("$handle")
          .get<std::uint64_t>();
    };
    try {
      for (const auto& [kind, room] :
           {std::pair{"plain", plain_room}, std::pair{"encrypted", encrypted_room}}) {
        const auto timeline = timeline_of(room);
        std::vector<Round> rounds;
        for (int round = 0; round < kRounds; ++round)
          rounds.push_back(upload_once(driver, timeline, 100 + static_cast<std::uint64_t>(round)));
        report(kind, rounds);
      }
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
      status = 1;
    }
  }
  client::set_client_environment({});
  return status;
}
