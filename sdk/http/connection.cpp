#include "sdk/http/connection.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <variant>

#include "sdk/http/connection_streams.hpp"

namespace halvorsine::sdk::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr auto kCompletion = asio::use_awaitable;

asio::awaitable<Expected<tcp::resolver::results_type, Error>> resolve(
    asio::any_io_executor executor, const Origin& origin, Clock::time_point deadline) {
  // The resolver has no time-out of its own: a watchdog cancels it. Both share ownership of what
  // they touch, since the watchdog's handler may still run after this coroutine has gone on.
  auto resolver = std::make_shared<tcp::resolver>(executor);
  auto timed_out = std::make_shared<std::atomic<bool>>(false);
  asio::steady_timer watchdog(executor, deadline);
  watchdog.async_wait([resolver, timed_out](const error_code& error) {
    if (error)
      return;
    *timed_out = true;
    resolver->cancel();
  });
  error_code error;
  const std::string port = std::to_string(origin.port);
  auto results =
      co_await resolver->async_resolve(origin.host, port, asio::redirect_error(kCompletion, error));
  watchdog.cancel();
  if (*timed_out)
    co_return unexpected(Error::transport("timed out resolving " + origin.host));
  if (error) {
    co_return unexpected(
        Error::transport("could not resolve " + origin.host + ": " + error.message()));
  }
  co_return results;
}

std::string describe_handshake_failure(const error_code& error, TlsStream& stream) {
  std::string text = error.message();
  const long verify_result = SSL_get_verify_result(stream.native_handle());
  if (verify_result != X509_V_OK) {
    text += " (" + std::string(X509_verify_cert_error_string(verify_result)) + ")";
  }
  return text;
}

// Certificates are checked against the trust store and the origin's host: its name, or for an IP
// literal its address. Names are also sent as SNI; addresses are not, as SNI does not allow them.
void require_host_verification(TlsStream& stream, const Origin& origin) {
  SSL* ssl = stream.native_handle();
  error_code not_an_address;
  asio::ip::make_address(origin.host, not_an_address);
  if (not_an_address) {
    SSL_set_tlsext_host_name(ssl, origin.host.c_str());
    SSL_set1_host(ssl, origin.host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), origin.host.c_str());
  }
  stream.set_verify_mode(asio::ssl::verify_peer);
}

// A server that speaks TLS answers the client's first handshake message at once. A plain-HTTP
// server reads that message as the start of a request line and waits for a line end that may
// never come, so the handshake would wait out the whole request time. When the handshake has
// not finished after this delay, a plain request on a second connection tells whether the port
// speaks HTTP without TLS.
constexpr std::chrono::milliseconds kPlainHttpCheckDelay{2'000};
constexpr std::chrono::milliseconds kPlainHttpCheckLimit{5'000};

// Whether the server at `endpoint` answers a plain request with an HTTP status line.
asio::awaitable<bool> answers_plain_http(tcp::endpoint endpoint, std::string host,
                                         Clock::time_point deadline) {
  PlainStream probe(co_await asio::this_coro::executor);
  probe.expires_at(std::min(deadline, Clock::now() + kPlainHttpCheckLimit));
  error_code error;
  co_await probe.async_connect(endpoint, asio::redirect_error(kCompletion, error));
  if (error)
    co_return false;
  const std::string request = "HEAD / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  co_await asio::async_write(probe, asio::buffer(request),
                             asio::redirect_error(kCompletion, error));
  if (error)
    co_return false;
  // "HTTP/1.1 200": the version and the status. A TLS server that is merely slow may answer
  // plain requests too, but only to refuse them with 400 ("plain HTTP sent to an HTTPS port"),
  // so a 400 proves nothing.
  std::array<char, 12> start{};
  co_await asio::async_read(probe, asio::buffer(start), asio::redirect_error(kCompletion, error));
  const std::string_view line(start.data(), start.size());
  co_return !error && line.starts_with("HTTP/") && line.substr(9) != "400";
}

// Finishes only when the port turns out to speak plain HTTP; otherwise it waits until it is
// cancelled (the handshake finished) or the deadline passes.
asio::awaitable<bool> detect_plain_http(tcp::endpoint endpoint, std::string host,
                                        Clock::time_point deadline) {
  asio::steady_timer timer(co_await asio::this_coro::executor,
                           std::min(deadline, Clock::now() + kPlainHttpCheckDelay));
  error_code error;
  co_await timer.async_wait(asio::redirect_error(kCompletion, error));
  if (error)
    co_return false;
  if (co_await answers_plain_http(endpoint, std::move(host), deadline))
    co_return true;
  // A check cut short by the handshake's end must not start another wait.
  const auto state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none)
    co_return false;
  timer.expires_at(deadline);
  co_await timer.async_wait(asio::redirect_error(kCompletion, error));
  co_return false;
}

asio::awaitable<error_code> handshake(TlsStream& stream) {
  error_code error;
  co_await stream.async_handshake(asio::ssl::stream_base::client,
                                  asio::redirect_error(kCompletion, error));
  co_return error;
}

}  // namespace

struct Connection::Impl {
  Origin origin;
  std::unique_ptr<PlainStream> plain;
  std::unique_ptr<TlsStream> tls;
  beast::flat_buffer buffer;
  bool reusable = false;
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::~Connection() = default;

bool Connection::reusable() const {
  return impl_->reusable;
}

asio::awaitable<Expected<std::unique_ptr<Connection>, Error>> Connection::open(
    asio::any_io_executor executor, std::shared_ptr<asio::ssl::context> tls, Origin origin,
    Clock::time_point deadline) {
  auto endpoints = co_await resolve(executor, origin, deadline);
  if (!endpoints)
    co_return unexpected(std::move(endpoints.error()));

  PlainStream stream(executor);
  stream.expires_at(deadline);
  using namespace asio::experimental::awaitable_operators;
  error_code error;
  co_await stream.async_connect(*endpoints, asio::redirect_error(kCompletion, error));
  if (error == beast::error::timeout) {
    co_return unexpected(Error::transport("timed out connecting to " + origin.to_string()));
  }
  if (error) {
    co_return unexpected(
        Error::transport("could not connect to " + origin.to_string() + ": " + error.message()));
  }

  // Requests are small and answered at once: no waiting to coalesce writes.
  stream.socket().set_option(tcp::no_delay(true), error);

  auto impl = std::make_unique<Impl>();
  impl->origin = origin;
  if (!origin.uses_tls()) {
    impl->plain = std::make_unique<PlainStream>(std::move(stream));
    co_return std::unique_ptr<Connection>(new Connection(std::move(impl)));
  }

  impl->tls = std::make_unique<TlsStream>(std::move(stream), *tls);
  require_host_verification(*impl->tls, origin);
  beast::get_lowest_layer(*impl->tls).expires_at(deadline);
  const auto endpoint = beast::get_lowest_layer(*impl->tls).socket().remote_endpoint(error);
  auto finished =
      co_await (handshake(*impl->tls) || detect_plain_http(endpoint, origin.host, deadline));
  if (finished.index() == 1 && std::get<1>(finished)) {
    co_return unexpected(Error::transport(origin.to_string() +
                                          " answers plain HTTP, not HTTPS: use the address with "
                                          "http:// in front"));
  }
  error = finished.index() == 0 ? std::get<0>(finished) : error_code(beast::error::timeout);
  if (error == beast::error::timeout) {
    co_return unexpected(
        Error::transport("timed out in the TLS handshake with " + origin.to_string()));
  }
  if (error) {
    co_return unexpected(Error::transport("TLS handshake with " + origin.to_string() + " failed: " +
                                          describe_handshake_failure(error, *impl->tls)));
  }
  co_return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

asio::awaitable<Expected<Response, ExchangeFailure>> Connection::exchange(const Request& request,
                                                                          std::string_view target,
                                                                          ExchangeLimits limits) {
  Impl& impl = *impl_;
  if (impl.tls) {
    co_return co_await exchange_over(*impl.tls, impl.buffer, impl.reusable, impl.origin, request,
                                     target, limits);
  }
  co_return co_await exchange_over(*impl.plain, impl.buffer, impl.reusable, impl.origin, request,
                                   target, limits);
}

}  // namespace halvorsine::sdk::http
