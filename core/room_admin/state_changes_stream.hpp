#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/records/state_change.hpp"
#include "core/rpc/listener.hpp"
#include "sdk/rooms/store_changes.hpp"

namespace halvorsine::room_admin {

// The notices of one write: one per stored state event, in the write's order.
std::vector<records::StateChange> state_changes_of(const sdk::rooms::StoreChanges& changes);

// One notice (room, type, state key) per state event that sync stores from now on, in every
// room, without de-duplication; nothing at the start. A listener that falls behind loses none.
// Ends when the client's store goes away.
boost::asio::awaitable<void> state_changes_stream(std::weak_ptr<client::ClientState> state,
                                                  rpc::Listener listener);

}  // namespace halvorsine::room_admin
