#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::sync {

// The `next_batch` token of the last stored sync response: where the next sync goes on from.
// Kept in the account store's key-value table, written in the same transaction as the response.
Expected<std::optional<std::string>, Error> read_sync_token(store::StoreTransaction& tx);
Expected<std::optional<std::string>, Error> read_sync_token(store::AccountStore& store);
Expected<Unit, Error> write_sync_token(store::StoreTransaction& tx, std::string_view token);

}  // namespace halvorsine::sdk::sync
