/*
 * Hands out one shared logger, created by name at the first call and kept for the rest of the
 * process.
 */
#include "sdk/crypto/crypto_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::crypto {

spdlog::logger& crypto_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::crypto");
  return *logger;
}

}  // namespace halvorsine::sdk::crypto
