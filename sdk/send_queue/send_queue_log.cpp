/*
 * Fetches the named logger on first call and keeps it for later ones.
 */
#include "sdk/send_queue/send_queue_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::sdk::send_queue {

spdlog::logger& send_queue_log() {
  static const auto logger = sdk::named_logger("halvorsine_sdk::send_queue");
  return *logger;
}

}  // namespace halvorsine::sdk::send_queue
