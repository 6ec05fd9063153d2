#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/vector_body.hpp>
#include <cstdint>
#include <vector>

#include "tests/devhost/page_sockets.hpp"

namespace halvorsine::devhost {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::vector_body<std::uint8_t>>;

// Accepts the WebSocket upgrade of a page whose request passed the guard, enters the socket into
// `sockets` under a fresh page id, tells the page its id, then carries that page's channel
// messages until either side closes. The page sends nothing that the dev host reads.
void open_page_socket(boost::beast::tcp_stream stream, UpgradeRequest request,
                      PageSockets& sockets);

}  // namespace halvorsine::devhost
