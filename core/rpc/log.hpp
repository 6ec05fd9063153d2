#pragma once

#include <spdlog/logger.h>

namespace halvorsine::rpc {

// The RPC runtime's logger, target "halvorsine_core::rpc".
spdlog::logger& rpc_log();

}  // namespace halvorsine::rpc
