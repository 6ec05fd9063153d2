#pragma once

#include <spdlog/logger.h>

namespace halvorsine::room_admin {

// The room administration module's logger, target "halvorsine_core::room_admin".
spdlog::logger& room_admin_log();

}  // namespace halvorsine::room_admin
