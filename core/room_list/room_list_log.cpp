/*
 * Fetches a named logger on the first call and reuses it for later ones.
 */
#include "core/room_list/room_list_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::room_list {

spdlog::logger& room_list_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::rpc::client");
  return *logger;
}

}  // namespace halvorsine::room_list
