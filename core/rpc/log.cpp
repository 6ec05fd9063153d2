#include "core/rpc/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halvorsine::rpc {

spdlog::logger& rpc_log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    if (auto existing = spdlog::get("halvorsine_core::rpc")) return existing;
    return spdlog::stderr_color_mt("halvorsine_core::rpc");
  }();
  return *logger;
}

}  // namespace halvorsine::rpc
