#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/rpc/listener.hpp"

namespace halvorsine::sections {

// The custom sections of one listener: the whole list once the settings are first read (a
// failed read is tried again after 1 s, doubling up to 60 s), then again after every stored
// change of the settings event, equal lists included. Ends when the client's store goes away.
boost::asio::awaitable<void> room_sections_stream(std::weak_ptr<client::ClientState> state,
                                                  rpc::Listener listener);

}  // namespace halvorsine::sections
