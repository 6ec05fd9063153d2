#include "sdk/sync/sync_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::sdk::sync {

spdlog::logger& sync_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_sdk::sync"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_sdk::sync");
  }();
  return *logger;
}

}  // namespace halvorsine::sdk::sync
