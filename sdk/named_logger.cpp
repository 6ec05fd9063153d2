/*
 * Looks up or creates a logger under one lock, because spdlog throws when a name is registered
 * twice.
 */
#include "sdk/named_logger.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace halvorsine::sdk {

std::shared_ptr<spdlog::logger> named_logger(const std::string& name) {
  static std::mutex making;
  std::lock_guard lock(making);
  if (auto existing = spdlog::get(name))
    return existing;
  return spdlog::stderr_color_mt(name);
}

}  // namespace halvorsine::sdk
