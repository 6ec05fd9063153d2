#pragma once

// The streams under a Connection and the exchange of one request over each. Each stream's
// exchange is compiled in a file of its own (exchange_plain.cpp, exchange_tls.cpp): Beast's
// composed reads and writes are instantiated anew for every stream type, and in one file the
// two made it the slowest file of the build.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <string_view>

#include "sdk/http/connection.hpp"

namespace halvorsine::sdk::http {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Sends the request (to `target` on `origin`) and reads the whole answer, within the limits.
// `buffer` keeps what was read past an answer; `reusable` tells afterwards whether the
// connection is fit for another request.
boost::asio::awaitable<Expected<Response, ExchangeFailure>> exchange_over(
    PlainStream& stream, boost::beast::flat_buffer& buffer, bool& reusable, const Origin& origin,
    const Request& request, std::string_view target, ExchangeLimits limits);
boost::asio::awaitable<Expected<Response, ExchangeFailure>> exchange_over(
    TlsStream& stream, boost::beast::flat_buffer& buffer, bool& reusable, const Origin& origin,
    const Request& request, std::string_view target, ExchangeLimits limits);

}  // namespace halvorsine::sdk::http
