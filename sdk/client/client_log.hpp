#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::client {

// The client's logger ("halvorsine_sdk::client"). Nothing logged names a token, a password or a
// passphrase.
spdlog::logger& client_log();

}  // namespace halvorsine::sdk::client
