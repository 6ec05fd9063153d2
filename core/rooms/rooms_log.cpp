#include "core/rooms/rooms_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::rooms {

spdlog::logger& rooms_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_core::rooms"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_core::rooms");
  }();
  return *logger;
}

}  // namespace halvorsine::rooms
