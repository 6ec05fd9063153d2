#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/records/session.hpp"
#include "core/records/sync_state.hpp"
#include "sdk/sync/room_list_load_state.hpp"

namespace halvorsine::client {

// The streams of a client's sync and session, each item handed to `send`. They end by
// themselves as described, or when their task is cancelled. They hold the client only while
// they read it, so that a dropped client ends them.

// The sync state: the current one first, then every change; ends when the service goes away.
// Before any start it logs that and ends without an item.
boost::asio::awaitable<void> sync_state_stream(std::weak_ptr<ClientState> state,
                                               std::function<void(records::SyncState)> send);

// How far the room list has loaded: "synced" alone when it already has; otherwise "cached" (a
// restored client whose store holds push rules) or "loading" first, then "synced" once it has.
// Ends after "synced". Before any start it logs that and ends without an item.
boost::asio::awaitable<void> load_state_stream(std::weak_ptr<ClientState> state,
                                               std::function<void(records::LoadState)> send);

// The session changes: renewed tokens as the whole new session, a refused token as invalid.
// Items missed by falling behind are skipped; ends when the client goes away.
boost::asio::awaitable<void> session_stream(std::weak_ptr<ClientState> state,
                                            std::function<void(records::SessionEvent)> send);

// Whether the room list counts as loaded in `state`.
bool room_list_synced(sdk::sync::RoomListLoadState state);

}  // namespace halvorsine::client
