#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// The tables `account_data` (global) and `room_account_data`: the newest event of each type,
// as JSON text, sealed, by the row keys of its type (and room).
Expected<Unit, Error> put_account_data(store::StoreTransaction& tx, std::string_view type,
                                       std::string_view event_json);
Expected<std::optional<std::string>, Error> get_account_data(store::StoreTransaction& tx,
                                                             std::string_view type);

Expected<Unit, Error> put_room_account_data(store::StoreTransaction& tx, std::string_view room_id,
                                            std::string_view type, std::string_view event_json);
Expected<std::optional<std::string>, Error> get_room_account_data(store::StoreTransaction& tx,
                                                                  std::string_view room_id,
                                                                  std::string_view type);

}  // namespace halvorsine::sdk::rooms
