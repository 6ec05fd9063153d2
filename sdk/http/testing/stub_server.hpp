#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the client: it answers each request with
// what a handler returns, keeps connections alive, and counts connections and requests. With
// certificate files it speaks TLS.

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/http/header.hpp"

namespace halvorsine::sdk::http::testing {

struct StubRequest {
  std::string method;
  std::string target;
  Headers headers;
  std::string body;

  const std::string* header(std::string_view name) const { return find_header(headers, name); }
};

struct StubResponse {
  unsigned status = 200;
  Headers headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // waits this long before answering
  bool close_after = false;            // closes the connection after answering, unannounced
  bool drop = false;                   // closes the connection instead of answering
};

struct StubTls {
  std::string certificate_chain_file;
  std::string private_key_file;
};

class StubServer {
 public:
  using Handler = std::function<StubResponse(const StubRequest&)>;

  explicit StubServer(Handler handler, std::optional<StubTls> tls = std::nullopt)
      : handler_(std::move(handler)),
        acceptor_(io_,
                  boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    if (tls) {
      namespace ssl = boost::asio::ssl;
      tls_.emplace(ssl::context::tls_server);
      tls_->use_certificate_chain_file(tls->certificate_chain_file);
      tls_->use_private_key_file(tls->private_key_file, ssl::context::pem);
    }
    boost::asio::co_spawn(io_, accept_loop(), boost::asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }

  ~StubServer() {
    io_.stop();
    thread_.join();
  }

  StubServer(const StubServer&) = delete;
  StubServer& operator=(const StubServer&) = delete;

  unsigned short port() const { return acceptor_.local_endpoint().port(); }

  // "http://127.0.0.1:<port>" (https with TLS) followed by `target`; another host name may be
  // given for the same port, e.g. "localhost".
  std::string url(std::string_view target = "/", std::string_view host = "127.0.0.1") const {
    return std::string(tls_ ? "https://" : "http://") + std::string(host) + ":" +
           std::to_string(port()) + std::string(target);
  }

  int connections() const { return connections_; }
  int requests() const { return requests_; }

  std::vector<StubRequest> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  using Socket = boost::asio::ip::tcp::socket;
  template <class T>
  using Task = boost::asio::awaitable<T>;

  Task<void> accept_loop() {
    for (;;) {
      boost::system::error_code error;
      Socket socket = co_await acceptor_.async_accept(
          boost::asio::redirect_error(boost::asio::use_awaitable, error));
      if (error)
        co_return;
      ++connections_;
      boost::asio::co_spawn(io_, serve(std::move(socket)), boost::asio::detached);
    }
  }

  Task<void> serve(Socket socket) {
    boost::beast::tcp_stream stream(std::move(socket));
    if (!tls_) {
      co_await serve_requests(stream);
      co_return;
    }
    boost::beast::ssl_stream<boost::beast::tcp_stream> tls_stream(std::move(stream), *tls_);
    boost::system::error_code error;
    co_await tls_stream.async_handshake(
        boost::asio::ssl::stream_base::server,
        boost::asio::redirect_error(boost::asio::use_awaitable, error));
    if (!error)
      co_await serve_requests(tls_stream);
  }

  template <class Stream>
  Task<void> serve_requests(Stream& stream) {
    namespace bhttp = boost::beast::http;
    using boost::asio::redirect_error;
    using boost::asio::use_awaitable;
    boost::beast::flat_buffer buffer;
    for (;;) {
      boost::system::error_code error;
      bhttp::request<bhttp::string_body> message;
      co_await bhttp::async_read(stream, buffer, message, redirect_error(use_awaitable, error));
      if (error)
        co_return;
      ++requests_;

      const StubRequest request = to_stub_request(message);
      {
        std::lock_guard lock(mutex_);
        received_.push_back(request);
      }
      const StubResponse answer = handler_(request);
      if (answer.delay.count() > 0) {
        boost::asio::steady_timer timer(io_, answer.delay);
        co_await timer.async_wait(redirect_error(use_awaitable, error));
      }
      if (answer.drop)
        co_return;

      bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(answer.status), 11};
      for (const auto& header : answer.headers)
        response.insert(header.name, header.value);
      response.body() = answer.body;
      response.keep_alive(message.keep_alive());
      response.prepare_payload();
      co_await bhttp::async_write(stream, response, redirect_error(use_awaitable, error));
      if (error || answer.close_after || !message.keep_alive()) {
        boost::beast::get_lowest_layer(stream).socket().shutdown(Socket::shutdown_both, error);
        co_return;
      }
    }
  }

  static StubRequest to_stub_request(
      const boost::beast::http::request<boost::beast::http::string_body>& message) {
    StubRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
      request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    }
    request.body = message.body();
    return request;
  }

  Handler handler_;
  std::optional<boost::asio::ssl::context> tls_;  // outlives the io_context's TLS streams
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<StubRequest> received_;
  std::thread thread_;
};

}  // namespace halvorsine::sdk::http::testing
