#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// Which state of a room: the current state events of a room the user is or was in, or the
// stripped state the server sent with an invite or a knock.
enum class StateSet { full, stripped };

// One state event: its type, its state key and its JSON text.
struct StateEntry {
  std::string type;
  std::string state_key;
  std::string event_json;
};

// The tables `room_state` and `stripped_state`, by the row keys of (room, type, state key); the
// state key and the event sealed in each row.
Expected<Unit, Error> put_state_event(store::StoreTransaction& tx, StateSet set,
                                      std::string_view room_id, std::string_view type,
                                      std::string_view state_key, std::string_view event_json);

Expected<Unit, Error> clear_state(store::StoreTransaction& tx, StateSet set,
                                  std::string_view room_id);

Expected<std::optional<std::string>, Error> get_state_event(store::StoreTransaction& tx,
                                                            StateSet set, std::string_view room_id,
                                                            std::string_view type,
                                                            std::string_view state_key);

// The room's state events of one type, in state key order.
Expected<std::vector<StateEntry>, Error> state_events_of_type(store::StoreTransaction& tx,
                                                              StateSet set,
                                                              std::string_view room_id,
                                                              std::string_view type);

}  // namespace halvorsine::sdk::rooms
