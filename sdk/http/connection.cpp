#include "sdk/http/connection.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace halvorsine::sdk::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

constexpr auto kCompletion = asio::use_awaitable;

bhttp::verb verb_of(Method method) {
  switch (method) {
    case Method::get:
      return bhttp::verb::get;
    case Method::post:
      return bhttp::verb::post;
    case Method::put:
      return bhttp::verb::put;
    case Method::delete_:
      return bhttp::verb::delete_;
  }
  return bhttp::verb::get;
}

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

bhttp::request<bhttp::string_body> build_message(const Request& request, std::string_view target,
                                                 const Origin& origin,
                                                 std::string_view user_agent) {
  bhttp::request<bhttp::string_body> message{verb_of(request.method), target, 11};
  message.set(bhttp::field::host, origin.authority());
  message.set(bhttp::field::user_agent, user_agent);
  for (const auto& header : request.headers)
    message.insert(header.name, header.value);
  message.body() = request.body;
  message.prepare_payload();
  return message;
}

std::string describe_exchange_failure(const error_code& error, const Origin& origin) {
  if (error == beast::error::timeout)
    return "timed out waiting for " + origin.to_string();
  if (error == bhttp::error::body_limit) {
    return "the answer from " + origin.to_string() + " is larger than allowed";
  }
  return "the connection to " + origin.to_string() + " failed: " + error.message();
}

// A kept-alive connection that the server closed fails before any answer and is worth one more
// try on a new connection. A time-out is not: the request's time is used up (a new connection
// would fail at once, misreported as a failed lookup), and the server may still be working on it.
bool may_send_again(const error_code& error) {
  return error != beast::error::timeout;
}

Response take_response(bhttp::response<bhttp::string_body>& answer) {
  Response response;
  response.status = answer.result_int();
  for (const auto& field : answer) {
    response.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  }
  response.body = std::move(answer.body());
  return response;
}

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
  co_await impl->tls->async_handshake(asio::ssl::stream_base::client,
                                      asio::redirect_error(kCompletion, error));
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
    co_return co_await exchange_on(*impl.tls, impl.buffer, impl.reusable, impl.origin, request,
                                   target, limits);
  }
  co_return co_await exchange_on(*impl.plain, impl.buffer, impl.reusable, impl.origin, request,
                                 target, limits);
}

}  // namespace halvorsine::sdk::http
