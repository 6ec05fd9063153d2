/*
 * Looks up the logger on the first call and reuses it afterwards.
 */
#include "sdk/client/client_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::client {

spdlog::logger& client_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::client");
  return *logger;
}

}  // namespace halvorsine::sdk::client
