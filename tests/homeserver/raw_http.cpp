/*
 * Sends a single HTTP request and blocks until the answer is complete. send_raw_request() builds
 * the message, then runs the coroutine exchange() on an io_context of its own, so calls share no
 * connection or event loop. The future carries the response or the exception back to the caller,
 * where Boost system errors become std::runtime_error. Bad arguments are rejected earlier, before
 * any connection, as std::invalid_argument.
 */
#include "tests/homeserver/raw_http.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace halvorsine::test_homeserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// 64 MiB, set in place of the parser's smaller default. A longer body fails the read and is
// reported like a transport error.
constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;

http::verb parse_method(const std::string& method) {
  // The match is case-sensitive: "GET" is known, "get" is not.
  const http::verb verb = http::string_to_verb(method);
  if (verb == http::verb::unknown) {
    throw std::invalid_argument("unknown HTTP method: " + method);
  }
  return verb;
}

http::request<http::string_body> make_request(const std::string& host, unsigned short port,
                                              const RawRequest& request) {
  // 11 is Beast's notation for HTTP/1.1.
  http::request<http::string_body> message{parse_method(request.method), request.target, 11};
  message.set(http::field::host, host + ":" + std::to_string(port));
  message.set(http::field::user_agent, "halvorsine-test-homeserver");
  message.set(http::field::connection, "close");
  if (!request.access_token.empty()) {
    message.set(http::field::authorization, "Bearer " + request.access_token);
  }
  if (request.json_body) {
    message.set(http::field::content_type, "application/json");
    message.body() = *request.json_body;
  } else if (request.form_body) {
    message.set(http::field::content_type, "application/x-www-form-urlencoded");
    message.body() = *request.form_body;
  }
  // insert() adds to what is there, where set() would replace it; a caller can therefore repeat a
  // header name, and giving one set above sends it twice.
  for (const auto& [name, value] : request.headers)
    message.insert(name, value);
  // Derives Content-Length from the body, so it must follow the assignment of the body.
  message.prepare_payload();
  return message;
}

asio::awaitable<HttpResponse> exchange(tcp::endpoint endpoint,
                                       http::request<http::string_body> message,
                                       std::chrono::seconds timeout) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  // One deadline for the whole exchange: connect, write and read.
  stream.expires_after(timeout);
  co_await stream.async_connect(endpoint, asio::use_awaitable);
  co_await http::async_write(stream, message, asio::use_awaitable);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kBodyLimit);
  co_await http::async_read(stream, buffer, parser, asio::use_awaitable);

  beast::error_code ignored;
  // The answer is already complete, and the peer may have closed first, so a failure here does not
  // matter.
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);

  auto response = parser.release();
  HttpResponse result;
  result.status = response.result_int();
  // Moves only the body; the header fields are still read from `response` below.
  result.body = std::move(response.body());
  for (const auto& field : response)
    result.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  co_return result;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  auto values = header_values(name);
  if (values.empty())
    return std::nullopt;
  return std::move(values.front());
}

std::vector<std::string> HttpResponse::header_values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [field, value] : headers) {
    if (beast::iequals(field, name))
      values.push_back(value);
  }
  return values;
}

nlohmann::json HttpResponse::json() const {
  if (body.empty()) {
    return nullptr;
  }
  return nlohmann::json::parse(body);
}

HttpResponse send_raw_request(const std::string& host, unsigned short port,
                              const RawRequest& request, std::chrono::seconds timeout) {
  auto message = make_request(host, port, request);
  boost::system::error_code address_error;
  // Parses a numeric address and does no name lookup, so "localhost" is refused.
  const auto address = asio::ip::make_address(host, address_error);
  if (address_error) {
    throw std::invalid_argument("not an IP address: " + host);
  }

  asio::io_context io;
  auto result = asio::co_spawn(
      io, exchange(tcp::endpoint(address, port), std::move(message), timeout), asio::use_future);
  // Returns once the coroutine has ended, so get() below does not block; it rethrows what the
  // coroutine threw.
  io.run();
  try {
    // A time-out arrives here as a system_error too. Other exception types pass through unchanged.
    return result.get();
  } catch (const boost::system::system_error& error) {
    // The target names the endpoint; tokens and bodies stay out of the message.
    throw std::runtime_error(request.method + " " + request.target + " to " + host + ":" +
                             std::to_string(port) + " failed: " + error.code().message());
  }
}

}  // namespace halvorsine::test_homeserver
