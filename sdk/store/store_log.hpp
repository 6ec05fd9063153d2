#pragma once

#include <spdlog/logger.h>

namespace halvorsine::sdk::store {

// The store's logger ("halvorsine_sdk::store"). Nothing logged names a key, a passphrase or a
// stored value.
spdlog::logger& store_log();

}  // namespace halvorsine::sdk::store
