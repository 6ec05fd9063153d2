#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/rpc/listener.hpp"

namespace halvorsine::settings {

// One global account-data type, followed: its content (null when absent) first, then the
// content each time sync stores the type, also when it did not change. The first content is
// the server's, read again until it comes (waiting 1, 2, 4 … up to 60 seconds between reads,
// each failure logged); a change that sync stores before that read succeeds is sent at once,
// and the read's later answer is dropped. Ends when the client's store goes away.
boost::asio::awaitable<void> account_data_stream(std::weak_ptr<client::ClientState> state,
                                                 std::string type, rpc::Listener listener);

}  // namespace halvorsine::settings
