/*
 * Runs a loopback HTTP or HTTPS server on a background thread for as long as the StubServer lives.
 * The constructor binds a port and starts the thread; the accept loop then spawns one coroutine
 * per connection, and all of them share the handler, counters and request log in one state object.
 */
#include "sdk/http/testing/stub_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>

#include "sdk/http/testing/stub_connection.hpp"

namespace halvorsine::sdk::http::testing {

namespace asio = boost::asio;

// The listener: accepts connections on its own thread and hands each to the plain or the TLS
// request loop (stub_serve_plain.cpp, stub_serve_tls.cpp).
class StubServer::Impl {
 public:
  // Port 0 lets the system pick a free port, which port() reads back from the acceptor. The
  // acceptor already listens here, so clients may connect as soon as the constructor returns.
  Impl(Handler handler, std::optional<StubTls> tls)
      : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    state_.handler = std::move(handler);
    if (tls) {
      namespace ssl = asio::ssl;
      tls_.emplace(ssl::context::tls_server);
      tls_->use_certificate_chain_file(tls->certificate_chain_file);
      tls_->use_private_key_file(tls->private_key_file, ssl::context::pem);
    }
    // Spawned before the thread starts, so that run() finds work; with none it would return at
    // once.
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() {
    // Makes run() return although an accept and open connections are still pending. After the join
    // no coroutine runs any more, and the members can be destroyed.
    io_.stop();
    thread_.join();
  }

  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  bool tls() const { return tls_.has_value(); }
  int connections() const { return state_.connections; }
  int requests() const { return state_.requests; }

  std::vector<StubRequest> received() const {
    std::lock_guard lock(state_.mutex);
    return state_.received;
  }

 private:
  asio::awaitable<void> accept_loop() {
    for (;;) {
      boost::system::error_code error;
      asio::ip::tcp::socket socket =
          co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error)
        co_return;
      // Counted before the handshake, so a connection whose TLS handshake fails is included.
      ++state_.connections;
      if (tls_)
        asio::co_spawn(io_, serve_tls(std::move(socket), *tls_, state_), asio::detached);
      else
        asio::co_spawn(io_, serve_plain(std::move(socket), state_), asio::detached);
    }
  }

  // The state and the TLS context are declared before io_ and so destroyed after it: suspended
  // coroutines, which io_ destroys with itself, hold references to both.
  StubState state_;
  std::optional<asio::ssl::context> tls_;  // outlives the io_context's TLS streams
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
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
