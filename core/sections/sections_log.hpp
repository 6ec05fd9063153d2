#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sections {

// The sections module's logger, target "halvorsine_core::sections".
spdlog::logger& sections_log();

}  // namespace halvorsine::sections
