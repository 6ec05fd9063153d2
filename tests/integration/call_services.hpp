#pragma once

// The call services of the call tests, on loopback: a LiveKit media server built from source
// (tests/livekit/livekitctl) and the token service in front of it (tests/livekit/token-service),
// which checks OpenID tokens with the run's homeserver.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sdk/store/testing/temp_directory.hpp"
#include "tests/integration/child_process.hpp"

namespace halvorsine::integration {

class LiveKitServer {
 public:
  LiveKitServer() {
    const auto command = std::string(HALVORSINE_LIVEKIT_DIR) + "/livekitctl start --state " +
                         state_path() + " >/dev/null";
    started_ = std::system(command.c_str()) == 0;
    if (started_) {
      std::ifstream file(state_path());
      state_ = nlohmann::json::parse(file, nullptr, false);
    }
  }
  ~LiveKitServer() {
    if (started_) {
      const auto command = std::string(HALVORSINE_LIVEKIT_DIR) + "/livekitctl stop --state " +
                           state_path() + " >/dev/null";
      static_cast<void>(std::system(command.c_str()));
    }
  }
  LiveKitServer(const LiveKitServer&) = delete;
  LiveKitServer& operator=(const LiveKitServer&) = delete;

  bool started() const { return started_ && state_.is_object(); }
  std::string state_path() const { return (folder_.path() / "livekit.json").string(); }
  // The server's HTTP address and the WebSocket address clients connect to.
  std::string url() const { return state_.value("url", ""); }
  std::string ws_url() const { return state_.value("ws_url", ""); }

 private:
  sdk::store::testing::TempDirectory folder_;
  bool started_ = false;
  nlohmann::json state_;
};

class TokenService {
 public:
  TokenService(const std::string& homeserver, const LiveKitServer& livekit,
               std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {
        "node",
        std::string(HALVORSINE_LIVEKIT_DIR) + "/token-service/token-service.mjs",
        "--homeserver",
        homeserver,
        "--livekit-state",
        livekit.state_path()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    process_ = std::make_unique<ChildProcess>(std::move(arguments));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (port_.empty() && std::chrono::steady_clock::now() < deadline) {
      for (const auto& line : process_->lines())
        if (line.starts_with("listening "))
          port_ = line.substr(10);
      if (port_.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  bool listening() const { return !port_.empty(); }
  std::string url() const { return "http://127.0.0.1:" + port_; }

  // The requests it answered so far: "PATH STATUS FIELD,FIELD,…" each.
  std::vector<std::string> requests() const {
    std::vector<std::string> answered;
    for (const auto& line : process_->lines())
      if (line.starts_with("request "))
        answered.push_back(line.substr(8));
    return answered;
  }
  // Lines it printed with this prefix (the prefix removed).
  std::vector<std::string> said_with(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : process_->lines())
      if (line.starts_with(prefix))
        found.push_back(line.substr(prefix.size()));
    return found;
  }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string port_;
};

}  // namespace halvorsine::integration
