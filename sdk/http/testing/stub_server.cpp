#include "sdk/http/testing/stub_server.hpp"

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
#include <mutex>
#include <thread>

namespace halvorsine::sdk::http::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

class StubServer::Impl {
 public:
  Impl(Handler handler, std::optional<StubTls> tls)
      : handler_(std::move(handler)),
        acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    if (tls) {
      namespace ssl = asio::ssl;
      tls_.emplace(ssl::context::tls_server);
      tls_->use_certificate_chain_file(tls->certificate_chain_file);
      tls_->use_private_key_file(tls->private_key_file, ssl::context::pem);
    }
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() {
    io_.stop();
    thread_.join();
  }

  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  bool tls() const { return tls_.has_value(); }
  int connections() const { return connections_; }
  int requests() const { return requests_; }

  std::vector<StubRequest> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  using Socket = asio::ip::tcp::socket;
  template <class T>
  using Task = asio::awaitable<T>;

  Task<void> accept_loop() {
    for (;;) {
      boost::system::error_code error;
      Socket socket =
          co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error)
        co_return;
      ++connections_;
      asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
  }

  Task<void> serve(Socket socket) {
    beast::tcp_stream stream(std::move(socket));
    if (!tls_) {
      co_await serve_requests(stream);
      co_return;
    }
    beast::ssl_stream<beast::tcp_stream> tls_stream(std::move(stream), *tls_);
    boost::system::error_code error;
    co_await tls_stream.async_handshake(asio::ssl::stream_base::server,
                                        asio::redirect_error(asio::use_awaitable, error));
    if (!error)
      co_await serve_requests(tls_stream);
  }

  template <class Stream>
  Task<void> serve_requests(Stream& stream) {
    using asio::redirect_error;
    using asio::use_awaitable;
    beast::flat_buffer buffer;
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
        asio::steady_timer timer(io_, answer.delay);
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
        beast::get_lowest_layer(stream).socket().shutdown(Socket::shutdown_both, error);
        co_return;
      }
    }
  }

  static StubRequest to_stub_request(const bhttp::request<bhttp::string_body>& message) {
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
  std::optional<asio::ssl::context> tls_;  // outlives the io_context's TLS streams
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<StubRequest> received_;
  std::thread thread_;
};

StubServer::StubServer(Handler handler, std::optional<StubTls> tls)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(tls))) {}

StubServer::~StubServer() = default;

unsigned short StubServer::port() const {
  return impl_->port();
}

std::string StubServer::url(std::string_view target, std::string_view host) const {
  return std::string(impl_->tls() ? "https://" : "http://") + std::string(host) + ":" +
         std::to_string(port()) + std::string(target);
}

int StubServer::connections() const {
  return impl_->connections();
}

int StubServer::requests() const {
  return impl_->requests();
}

std::vector<StubRequest> StubServer::received() const {
  return impl_->received();
}

}  // namespace halvorsine::sdk::http::testing
