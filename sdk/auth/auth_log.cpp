/*
 * Creates the logger reference on first use and keeps it for later calls.
 */
#include "sdk/auth/auth_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::auth {

spdlog::logger& auth_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::auth");
  return *logger;
}

}  // namespace halvorsine::sdk::auth
