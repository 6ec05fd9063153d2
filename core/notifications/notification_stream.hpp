#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/rpc/listener.hpp"

namespace halvorsine::notifications {

// One `Notification` for every new message of another user that the account's push rules (or
// a reply to the user) want announced, from now on; nothing at the start and no replay.
//
// It follows every write of the account's store: a message appended to a room's cached
// timeline is judged at once; an encrypted one waits (at most 200, oldest dropped first) until
// its room's cached events are rewritten with its decrypted form, and is judged then. Only
// messages stamped at most one minute before the start count, and an event id among the last
// 500 announced is not announced again. Ends at once without a signed-in user or a store.
boost::asio::awaitable<void> notifications_stream(std::weak_ptr<client::ClientState> state,
                                                  rpc::Listener listener);

}  // namespace halvorsine::notifications
