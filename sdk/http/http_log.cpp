#include "sdk/http/http_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::sdk::http {

spdlog::logger& http_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_sdk::http"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_sdk::http");
  }();
  return *logger;
}

}  // namespace halvorsine::sdk::http
