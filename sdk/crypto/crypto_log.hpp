#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::crypto {

// The encryption layer's logger. Nothing logged here holds a key or a token.
spdlog::logger& crypto_log();

}  // namespace halvorsine::sdk::crypto
