/*
 * Creates the logger on first use and keeps it for later calls.
 */
#include "core/rooms/rooms_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::rooms {

spdlog::logger& rooms_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::rooms");
  return *logger;
}

}  // namespace halvorsine::rooms
