#pragma once

// What the stub server's listener hands to the code that serves one connection: the handler, the
// counters and the log of received requests. The plain and the TLS connection are each served in
// a file of their own, so the HTTP reading and writing for the two stream types compile in
// parallel; this header is all they share with the listener.

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <mutex>
#include <vector>

#include "sdk/http/testing/stub_server.hpp"

namespace boost::asio::ssl {
class context;
}

namespace halvorsine::sdk::http::testing {

struct StubState {
  StubServer::Handler handler;
  std::atomic<int> connections{0};
  std::atomic<int> requests{0};
  mutable std::mutex mutex;
  std::vector<StubRequest> received;
};

// Serves requests on the accepted socket until the client closes it or an answer says to.
boost::asio::awaitable<void> serve_plain(boost::asio::ip::tcp::socket socket, StubState& state);

// The same after a TLS handshake as the server with `tls`; a failed handshake ends the connection.
boost::asio::awaitable<void> serve_tls(boost::asio::ip::tcp::socket socket,
                                       boost::asio::ssl::context& tls, StubState& state);

}  // namespace halvorsine::sdk::http::testing
