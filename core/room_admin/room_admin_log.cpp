/*
 * Creates the module's logger on the first call and hands out the same one afterwards.
 */
#include "core/room_admin/room_admin_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::room_admin {

spdlog::logger& room_admin_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::room_admin");
  return *logger;
}

}  // namespace halvorsine::room_admin
