#pragma once

#include "core/records/store_config.hpp"
#include "sdk/store/store_settings.hpp"

namespace halvorsine::client {

// The store settings of an account's `StoreConfig`: the directory named by `location` inside
// the data directory (checked when the store is opened, before anything is created), and the
// secret by the passphrase rule: the canonical standard Base64 spelling of exactly 32 bytes is
// those bytes as the raw key; any other text, the empty text included, is a passphrase; no
// passphrase opens the store without a secret (the store logs a warning).
sdk::store::StoreSettings store_config_for(const records::StoreConfig& config);

}  // namespace halvorsine::client
