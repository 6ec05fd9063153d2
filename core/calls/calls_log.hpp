#pragma once

#include <spdlog/logger.h>

namespace halvorsine::calls {

// The calls module's logger. Its lines never carry a token or a media key.
spdlog::logger& calls_log();

}  // namespace halvorsine::calls
