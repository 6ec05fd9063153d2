#include "sdk/client/client_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::sdk::client {

spdlog::logger& client_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_sdk::client"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_sdk::client");
  }();
  return *logger;
}

}  // namespace halvorsine::sdk::client
