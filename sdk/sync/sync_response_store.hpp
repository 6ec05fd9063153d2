#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::sync {

struct StoredSyncResponse {
  std::string next_batch;
  std::shared_ptr<const rooms::StoreChanges> changes;
};

// Stores one sync response and its `next_batch` token in one transaction, then publishes what
// changed. `since` is the token the response was asked with: when the store's token is no
// longer that one (another loop stored a response meanwhile), nothing is written and the
// answer is none. Needs the sync module's tables (`prepare_sync_tables`). Blocking.
Expected<std::optional<StoredSyncResponse>, Error> store_sync_response(
    rooms::RoomStore& rooms, const nlohmann::json& response,
    const std::optional<std::string>& since, std::string_view own_user_id);

// Brings the sync module's tables up to date. Blocking.
Expected<Unit, Error> prepare_sync_tables(store::AccountStore& store);

}  // namespace halvorsine::sdk::sync
