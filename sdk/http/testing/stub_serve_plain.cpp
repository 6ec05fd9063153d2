/*
 * Serves one accepted connection over bare TCP by wrapping its socket in a Beast stream for the
 * shared request loop.
 */
#include <boost/beast/core/tcp_stream.hpp>

#include "sdk/http/testing/stub_requests.hpp"

namespace halvorsine::sdk::http::testing {

boost::asio::awaitable<void> serve_plain(boost::asio::ip::tcp::socket socket, StubState& state) {
  boost::beast::tcp_stream stream(std::move(socket));
  co_await stub_detail::serve_requests(stream, state);
}

}  // namespace halvorsine::sdk::http::testing
