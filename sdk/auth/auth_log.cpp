#include "sdk/auth/auth_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::sdk::auth {

spdlog::logger& auth_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_sdk::auth"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_sdk::auth");
  }();
  return *logger;
}

}  // namespace halvorsine::sdk::auth
