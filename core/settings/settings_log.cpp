/*
 * Hands out one logger, created on the first call and reused by later ones.
 */
#include "core/settings/settings_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::settings {

spdlog::logger& settings_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::settings");
  return *logger;
}

}  // namespace halvorsine::settings
