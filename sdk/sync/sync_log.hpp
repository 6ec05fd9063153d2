#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::sync {

// The sync logger ("halvorsine_sdk::sync"). Logs states and failures, never a token, a request
// or an event.
spdlog::logger& sync_log();

}  // namespace halvorsine::sdk::sync
