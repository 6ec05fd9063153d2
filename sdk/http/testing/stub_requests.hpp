/*
 * Handles the requests of a connection strictly one after another: the next read starts only once
 * the previous answer is written. Counters and log live in the shared `StubState`, while the
 * buffer and messages belong to this one coroutine.
 */
#pragma once

// The request loop of one stub connection, for any Beast stream: reads a request, records it,
// asks the handler and writes its answer. Included only by the files that serve plain and TLS
// connections, one instantiation each.

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <string>

#include "sdk/http/testing/stub_connection.hpp"

namespace halvorsine::sdk::http::testing {

namespace stub_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Copies the message into plain strings; a header sent twice becomes two entries.
inline StubRequest to_stub_request(const bhttp::request<bhttp::string_body>& message) {
  StubRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  for (const auto& field : message) {
    request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  }
  request.body = message.body();
  return request;
}

template <class Stream>
asio::awaitable<void> serve_requests(Stream& stream, StubState& state) {
  using asio::redirect_error;
  using asio::use_awaitable;
  // Lives across passes because a read may take in bytes past the end of one request; they are the
  // start of the next.
  beast::flat_buffer buffer;
  for (;;) {
    boost::system::error_code error;
    bhttp::request<bhttp::string_body> message;
    co_await bhttp::async_read(stream, buffer, message, redirect_error(use_awaitable, error));
    // Also the normal way out: a client that closes between requests ends the read with an error,
    // and nothing is counted.
    if (error)
      co_return;
    ++state.requests;

    const StubRequest request = to_stub_request(message);
    {
      // Released before the handler runs and before the next `co_await`, so a delayed answer never
      // holds up other connections' logging.
      std::lock_guard lock(state.mutex);
      state.received.push_back(request);
    }
    const StubResponse answer = state.handler(request);
    if (answer.delay.count() > 0) {
      asio::steady_timer timer(co_await asio::this_coro::executor, answer.delay);
      co_await timer.async_wait(redirect_error(use_awaitable, error));
    }
    // Checked after the delay, so both together mean a silent wait and then no answer.
    if (answer.drop)
      co_return;

    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(answer.status), 11};
    // `insert` keeps repeated names, e.g. two Set-Cookie headers, where `set` would replace the
    // first.
    for (const auto& header : answer.headers)
      response.insert(header.name, header.value);
    response.body() = answer.body;
    // Follows the request alone, so `close_after` does not show in the headers.
    response.keep_alive(message.keep_alive());
    // Derives Content-Length from the body, so it must come after the body is set.
    response.prepare_payload();
    co_await bhttp::async_write(stream, response, redirect_error(use_awaitable, error));
    if (error || answer.close_after || !message.keep_alive()) {
      // Shuts down the TCP socket beneath any TLS layer, so no TLS close_notify is sent.
      beast::get_lowest_layer(stream).socket().shutdown(asio::ip::tcp::socket::shutdown_both,
                                                        error);
      co_return;
    }
  }
}

}  // namespace stub_detail

}  // namespace halvorsine::sdk::http::testing
