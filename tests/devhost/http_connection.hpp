#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "tests/devhost/devhost_context.hpp"

namespace halvorsine::devhost {

// Serves one browser connection: requests one after another (keep-alive), each checked by the
// guard first; a WebSocket upgrade to the socket path hands the connection to the page socket.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              DevHostContext& context);

}  // namespace halvorsine::devhost
