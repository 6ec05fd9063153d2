#include "core/room_list/room_list_log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::room_list {

spdlog::logger& room_list_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_core::rpc::client"))
      return existing;
    return spdlog::stderr_color_mt("halvorsine_core::rpc::client");
  }();
  return *logger;
}

}  // namespace halvorsine::room_list
