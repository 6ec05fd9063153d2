#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::send_queue {

// The send queue's logger ("halvorsine_sdk::send_queue"). Logs failures, never a content.
spdlog::logger& send_queue_log();

}  // namespace halvorsine::sdk::send_queue
