#pragma once

#include <spdlog/logger.h>

namespace halvorsine::notifications {

// The notifications module's logger, target "halvorsine_core::notifications".
spdlog::logger& notifications_log();

}  // namespace halvorsine::notifications
