#pragma once

// One request and its answer over an open stream, whatever the stream: the template behind
// exchange_over, and the stream-independent steps it takes.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The head of a request whose body comes from its body source, with its Content-Length.
bhttp::request<bhttp::buffer_body> build_streamed_head(const Request& request,
                                                       std::string_view target,
                                                       const Origin& origin,
                                                       std::string_view user_agent);

// How much of a body source is read and written at a time.
inline constexpr std::size_t kBodyPart = 64 * 1024;

// Writes the request's head, then its body source part by part. A failure of the source ends
// the exchange as it stands: the connection is not reused and the request is not sent again.
template <class Stream>
asio::awaitable<Expected<Unit, ExchangeFailure>> write_streamed(Stream& stream,
                                                                const Request& request,
                                                                std::string_view target,
                                                                const Origin& origin,
                                                                std::string_view user_agent) {
  auto& source = *request.body_source;
  source.rewind();
  auto message = build_streamed_head(request, target, origin, user_agent);
  bhttp::request_serializer<bhttp::buffer_body> serializer{message};
  error_code error;
  co_await bhttp::async_write_header(stream, serializer, asio::redirect_error(kCompletion, error));
  std::vector<std::uint8_t> part(kBodyPart);
  while (!error) {
    auto filled = source.read(part);
    if (!filled)
      co_return unexpected(ExchangeFailure{std::move(filled.error()), false});
    message.body().data = *filled == 0 ? nullptr : part.data();
    message.body().size = *filled;
    message.body().more = *filled != 0;
    co_await bhttp::async_write(stream, serializer, asio::redirect_error(kCompletion, error));
    if (error == bhttp::error::need_buffer)
      error = {};
    if (*filled == 0 || serializer.is_done())
      break;
  }
  if (error) {
    co_return unexpected(ExchangeFailure{Error::transport(describe_exchange_failure(error, origin)),
                                         may_send_again(error)});
  }
  co_return Unit{};
}

template <class Stream>
asio::awaitable<Expected<Response, ExchangeFailure>> exchange_on(
    Stream& stream, beast::flat_buffer& buffer, bool& reusable, const Origin& origin,
    const Request& request, std::string_view target, ExchangeLimits limits) {
  reusable = false;
  beast::get_lowest_layer(stream).expires_at(limits.deadline);

  error_code error;
  if (request.body_source) {
    auto written = co_await write_streamed(stream, request, target, origin, limits.user_agent);
    if (!written)
      co_return unexpected(std::move(written.error()));
  } else {
    auto message = build_message(request, target, origin, limits.user_agent);
    co_await bhttp::async_write(stream, message, asio::redirect_error(kCompletion, error));
    if (error) {
      co_return unexpected(ExchangeFailure{
          Error::transport(describe_exchange_failure(error, origin)), may_send_again(error)});
    }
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
