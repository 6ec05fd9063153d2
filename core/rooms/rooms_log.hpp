#pragma once

#include <spdlog/logger.h>

namespace halvorsine::rooms {

// The rooms module's logger, target "halvorsine_core::rooms".
spdlog::logger& rooms_log();

}  // namespace halvorsine::rooms
