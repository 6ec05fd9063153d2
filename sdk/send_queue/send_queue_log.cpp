#include "sdk/send_queue/send_queue_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::sdk::send_queue {

spdlog::logger& send_queue_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_sdk::send_queue"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_sdk::send_queue");
  }();
  return *logger;
}

}  // namespace halvorsine::sdk::send_queue
