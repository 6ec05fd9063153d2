#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/rpc/listener.hpp"
#include "sdk/rooms/store_changes.hpp"

namespace halvorsine::widgets {

// Whether a write stored a widget event of the room.
bool touches_widgets(const sdk::rooms::StoreChanges& changes, const std::string& room_id);

// The room's widget list at the start and again after each stored widget event of the room.
// A room the client does not know, or a list that cannot be read, ends the stream with an
// error-level log line ("widgets stream failed: " and the cause) and nothing sent.
boost::asio::awaitable<void> widgets_stream(std::weak_ptr<client::ClientState> state,
                                            std::string room_id, rpc::Listener listener);

}  // namespace halvorsine::widgets
