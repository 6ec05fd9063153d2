#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/http/request.hpp"
#include "sdk/http/request_url.hpp"
#include "sdk/http/response.hpp"

namespace boost::asio::ssl {
class context;
}

namespace halvorsine::sdk::http {

using Clock = std::chrono::steady_clock;

// A failed exchange. `before_any_answer` tells that the connection failed before a byte of an
// answer arrived, and not because the time ran out: on a reused keep-alive connection that is
// what a connection closed by the server while idle looks like.
struct ExchangeFailure {
  Error error;
  bool before_any_answer = false;
};

// What an exchange needs besides the request.
struct ExchangeLimits {
  Clock::time_point deadline;
  std::size_t max_body = 0;
  std::string_view user_agent;
};

// One HTTP/1.1 connection to one origin, plain or TLS, used by one request at a time.
class Connection {
 public:
  // Resolves, connects and, for https, does the TLS handshake with certificate and host-name
  // verification, all before `deadline`. Failures are transport errors.
  static boost::asio::awaitable<Expected<std::unique_ptr<Connection>, Error>> open(
      boost::asio::any_io_executor executor, std::shared_ptr<boost::asio::ssl::context> tls,
      Origin origin, Clock::time_point deadline);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends the request (to `target` on this connection's origin) and reads the whole answer.
  boost::asio::awaitable<Expected<Response, ExchangeFailure>> exchange(const Request& request,
                                                                       std::string_view target,
                                                                       ExchangeLimits limits);

  // Whether the last answer left the connection fit for another request.
  bool reusable() const;

 private:
  struct Impl;
  explicit Connection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvorsine::sdk::http
