#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::sdk::client {

// The user's global account data as the store keeps it: per event type, the newest event as
// JSON text. Sync writes it; readers never need a request.
Expected<std::optional<std::string>, Error> read_global_account_data(store::AccountStore& store,
                                                                     std::string_view type);

Expected<Unit, Error> write_global_account_data(store::AccountStore& store, std::string_view type,
                                                std::string_view event_json);

}  // namespace halvorsine::sdk::client
