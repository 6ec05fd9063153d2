#pragma once

#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/receipt.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// The table `receipts`: the newest receipt per (room, type, thread, user), found by the row keys
// of the room and of (type, thread, user); the whole receipt is sealed in the row. Read in
// (type, thread, user) order.
Expected<Unit, Error> put_receipt(store::StoreTransaction& tx, std::string_view room_id,
                                  const Receipt& receipt);

Expected<std::vector<Receipt>, Error> receipts_of(store::StoreTransaction& tx,
                                                  std::string_view room_id);

}  // namespace halvorsine::sdk::rooms
