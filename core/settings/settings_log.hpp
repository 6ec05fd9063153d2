#pragma once

#include <spdlog/logger.h>

namespace halvorsine::settings {

// The settings module's logger, target "halvorsine_core::settings".
spdlog::logger& settings_log();

}  // namespace halvorsine::settings
