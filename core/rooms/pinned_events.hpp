#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::client {
class Client;
}

// A room's pinned events: the ordered event ids of its `m.room.pinned_events` state.
namespace halvorsine::rooms {

// The list after pinning (`pin`) or unpinning `event_id`: a new id goes to the end, an unpinned
// one leaves at its first place; none when the list would not change.
std::optional<std::vector<std::string>> changed_pins(const std::vector<std::string>& pinned,
                                                     const std::string& event_id, bool pin);

// Pins or unpins `event_id` (which must parse as an event id; it is not looked up) in the
// room. The list is read from the server, so that a pin made just before is never lost to a
// store that sync has not brought up to date; the state event is sent only when the list
// changes. The server checks the power level.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_pinned(const sdk::client::Client& client,
                                                                  const std::string& room_id,
                                                                  const std::string& event_id,
                                                                  bool pin);

}  // namespace halvorsine::rooms
