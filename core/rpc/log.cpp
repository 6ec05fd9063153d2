/*
 * Looks the logger up on first use and shares that one afterwards.
 */
#include "core/rpc/log.hpp"

#include "sdk/named_logger.hpp"

namespace halvorsine::rpc {

spdlog::logger& rpc_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::rpc");
  return *logger;
}

}  // namespace halvorsine::rpc
