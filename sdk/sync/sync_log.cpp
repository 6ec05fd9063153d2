/*
 * Creates the sync module's logger on first use and returns that instance afterwards.
 */
#include "sdk/sync/sync_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::sync {

spdlog::logger& sync_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::sync");
  return *logger;
}

}  // namespace halvorsine::sdk::sync
