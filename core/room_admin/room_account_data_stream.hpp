#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/rpc/listener.hpp"

namespace halvorsine::room_admin {

// One account-data type over all rooms: the [roomId, content] pairs of every room holding it,
// by room id, at once (also when there are none) and again after each stored write that
// changed it in some room. A room stays once listed; a document without content is null.
// Ends when the client's store goes away.
boost::asio::awaitable<void> room_account_data_stream(std::weak_ptr<client::ClientState> state,
                                                      std::string type, rpc::Listener listener);

}  // namespace halvorsine::room_admin
