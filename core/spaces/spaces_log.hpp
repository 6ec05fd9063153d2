#pragma once

#include <spdlog/logger.h>

namespace halvorsine::spaces {

// The spaces module's logger, target "halvorsine_core::spaces".
spdlog::logger& spaces_log();

}  // namespace halvorsine::spaces
