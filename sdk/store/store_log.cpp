#include "sdk/store/store_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::sdk::store {

spdlog::logger& store_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_sdk::store"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_sdk::store");
  }();
  return *logger;
}

}  // namespace halvorsine::sdk::store
