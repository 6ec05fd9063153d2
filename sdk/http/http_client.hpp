#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/http/http_client_options.hpp"
#include "sdk/http/request.hpp"
#include "sdk/http/response.hpp"

namespace halvorsine::sdk::http {

// An HTTP/1.1 client with keep-alive connections, over TLS for https URLs.
class HttpClient {
 public:
  explicit HttpClient(boost::asio::any_io_executor executor, HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and answers the server's response, whatever its status. On the way it
  // - reuses an idle connection to the same origin, and sends once more on a fresh connection
  //   when a reused one turns out to have been closed before any answer arrived;
  // - follows redirects within the same origin (303 as GET) and refuses any to another origin;
  // - waits out a 429 that says how long to wait, a bounded number of times.
  // Errors: transport failures (no connection, time-out, TLS, broken answer, refused or too many
  // redirects) and local ones (a URL that is not absolute http(s), a header with line breaks).
  // Safe to call from several coroutines and threads at once.
  boost::asio::awaitable<Expected<Response, Error>> send(Request request);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace halvorsine::sdk::http
