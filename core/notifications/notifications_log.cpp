/*
 * Asks for the named logger on the first call only and hands each caller that same one.
 */
#include "core/notifications/notifications_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::notifications {

spdlog::logger& notifications_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::notifications");
  return *logger;
}

}  // namespace halvorsine::notifications
