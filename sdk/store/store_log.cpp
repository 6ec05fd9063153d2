/*
 * Creates the store's logger on the first call and returns that same logger afterwards.
 */
#include "sdk/store/store_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::store {

spdlog::logger& store_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::store");
  return *logger;
}

}  // namespace halvorsine::sdk::store
