#pragma once

// One request and its answer over an open stream, whatever the stream: the template behind
// exchange_over, and the stream-independent steps it takes.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <string>
#include <string_view>

#include "sdk/http/connection.hpp"

namespace halvorsine::sdk::http::exchange {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using boost::system::error_code;

inline constexpr auto kCompletion = asio::use_awaitable;

// The request's message for the origin, with its headers and body.
bhttp::request<bhttp::string_body> build_message(const Request& request, std::string_view target,
                                                 const Origin& origin, std::string_view user_agent);

// The transport error's text for a failed write or read.
std::string describe_exchange_failure(const error_code& error, const Origin& origin);

// Whether a request that failed so may be sent again on a new connection.
bool may_send_again(const error_code& error);

// The parsed answer as a Response; its body is moved out.
Response take_response(bhttp::response<bhttp::string_body>& answer);

template <class Stream>
asio::awaitable<Expected<Response, ExchangeFailure>> exchange_on(
    Stream& stream, beast::flat_buffer& buffer, bool& reusable, const Origin& origin,
    const Request& request, std::string_view target, ExchangeLimits limits) {
  reusable = false;
  auto message = build_message(request, target, origin, limits.user_agent);
  beast::get_lowest_layer(stream).expires_at(limits.deadline);

  error_code error;
  co_await bhttp::async_write(stream, message, asio::redirect_error(kCompletion, error));
  if (error) {
    co_return unexpected(ExchangeFailure{Error::transport(describe_exchange_failure(error, origin)),
                                         may_send_again(error)});
  }

  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(limits.max_body);
  co_await bhttp::async_read(stream, buffer, parser, asio::redirect_error(kCompletion, error));
  if (error) {
    const bool nothing_arrived = !parser.got_some() && buffer.size() == 0;
    co_return unexpected(ExchangeFailure{Error::transport(describe_exchange_failure(error, origin)),
                                         nothing_arrived && may_send_again(error)});
  }
  auto& answer = parser.get();
  // Bytes beyond the answer would be taken for the next one: such a connection is not reused.
  reusable = answer.keep_alive() && buffer.size() == 0;
  co_return take_response(answer);
}

}  // namespace halvorsine::sdk::http::exchange
