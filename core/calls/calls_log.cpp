/*
 * Creates one named logger on first use and returns that same one afterwards.
 */
#include "core/calls/calls_log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::calls {

spdlog::logger& calls_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::calls");
  return *logger;
}

}  // namespace halvorsine::calls
