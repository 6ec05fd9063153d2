#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::auth {

// The sign-in layer's logger ("halvorsine_sdk::auth"). Nothing logged names a token, a
// password or a passphrase.
spdlog::logger& auth_log();

}  // namespace halvorsine::sdk::auth
