/*
 * Serves one accepted connection over TLS: it takes the server side of the handshake, then runs
 * the same request loop as a plain connection.
 */
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "sdk/http/testing/stub_requests.hpp"

namespace halvorsine::sdk::http::testing {

boost::asio::awaitable<void> serve_tls(boost::asio::ip::tcp::socket socket,
                                       boost::asio::ssl::context& tls, StubState& state) {
  namespace asio = boost::asio;
  boost::beast::ssl_stream<boost::beast::tcp_stream> stream(
      boost::beast::tcp_stream(std::move(socket)), tls);
  boost::system::error_code error;
  // A failed handshake lands in `error` instead of throwing, so a client that refuses the
  // certificate merely ends this coroutine.
  co_await stream.async_handshake(asio::ssl::stream_base::server,
                                  asio::redirect_error(asio::use_awaitable, error));
  if (!error)
    co_await stub_detail::serve_requests(stream, state);
}

}  // namespace halvorsine::sdk::http::testing
