#include "sdk/http/http_client.hpp"

#include <algorithm>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "sdk/http/connection.hpp"
#include "sdk/http/connection_pool.hpp"
#include "sdk/http/http_log.hpp"
#include "sdk/http/request_url.hpp"
#include "sdk/http/retry_after.hpp"
#include "sdk/http/tls_context.hpp"

namespace halvorsine::sdk::http {
namespace {

namespace asio = boost::asio;

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool has_line_break_or_nul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::optional<Error> check_headers(const Headers& headers) {
  for (const auto& header : headers) {
    if (header.name.empty() || has_line_break_or_nul(header.name) ||
        has_line_break_or_nul(header.value)) {
      return Error::local("a request header holds a line break or is unnamed");
    }
  }
  return std::nullopt;
}

long long milliseconds_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// After a 303 the same resource is fetched with GET and without a body.
void turn_into_get(Request& request) {
  request.method = Method::get;
  request.body.clear();
  request.body_source.reset();
  std::erase_if(request.headers,
                [](const Header& header) { return same_header_name(header.name, "Content-Type"); });
}

}  // namespace

struct HttpClient::Impl {
  Impl(asio::any_io_executor executor, HttpClientOptions options)
      : executor(std::move(executor)),
        options(std::move(options)),
        tls(make_client_tls_context(this->options.extra_trusted_certificates_pem)),
        pool(this->options.max_idle_connections_per_origin, this->options.max_idle_time) {}

  asio::awaitable<Expected<Response, Error>> send(Request request);
  asio::awaitable<Expected<Response, Error>> send_waiting_out_rate_limits(const Request& request,
                                                                          const RequestUrl& url);
  asio::awaitable<Expected<Response, Error>> exchange_once(const Request& request,
                                                           const RequestUrl& url);
  asio::awaitable<Expected<Response, ExchangeFailure>> exchange_on(
      std::unique_ptr<Connection>& connection, const Request& request, const RequestUrl& url,
      ExchangeLimits limits);
  asio::awaitable<Expected<Response, ExchangeFailure>> exchange_on_new_connection(
      const Request& request, const RequestUrl& url, ExchangeLimits limits,
      std::unique_ptr<Connection>& connection);

  asio::any_io_executor executor;
  HttpClientOptions options;
  Expected<std::shared_ptr<asio::ssl::context>, Error> tls;
  ConnectionPool pool;
};

asio::awaitable<Expected<Response, Error>> HttpClient::Impl::send(Request request) {
  if (auto bad_header = check_headers(request.headers))
    co_return unexpected(std::move(*bad_header));
  auto parsed = parse_request_url(request.url);
  if (!parsed)
    co_return unexpected(Error::local("invalid URL: " + parsed.error()));
  RequestUrl url = std::move(*parsed);

  for (unsigned redirects = 0;; ++redirects) {
    auto response = co_await send_waiting_out_rate_limits(request, url);
    if (!response || !is_redirect(response->status))
      co_return response;
    const std::string* location = response->header("Location");
    if (location == nullptr)
      co_return response;

    const std::string from = url.origin.to_string();
    if (redirects >= options.max_redirects) {
      co_return unexpected(Error::transport("too many redirects from " + from));
    }
    auto next = resolve_location(url, *location);
    if (!next)
      co_return unexpected(
          Error::transport("unusable redirect from " + from + ": " + next.error()));
    if (next->origin != url.origin) {
      co_return unexpected(Error::transport("refused a redirect from " + from +
                                            " to another origin (" + next->origin.to_string() +
                                            ")"));
    }
    if (response->status == 303)
      turn_into_get(request);
    url = std::move(*next);
  }
}

asio::awaitable<Expected<Response, Error>> HttpClient::Impl::send_waiting_out_rate_limits(
    const Request& request, const RequestUrl& url) {
  for (unsigned attempt = 0;; ++attempt) {
    auto response = co_await exchange_once(request, url);
    if (!response || response->status != 429 || attempt >= options.max_rate_limit_retries) {
      co_return response;
    }
    const auto wait = retry_after(*response);
    if (!wait || *wait > options.max_rate_limit_wait)
      co_return response;

    http_log().debug("{} {} rate-limited, sending again in {} ms", method_name(request.method),
                     path_for_log(url.target), wait->count());
    const auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, *wait);
    boost::system::error_code error;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (error)
      co_return unexpected(Error::transport("cancelled while waiting out a rate limit"));
  }
}

asio::awaitable<Expected<Response, ExchangeFailure>> HttpClient::Impl::exchange_on_new_connection(
    const Request& request, const RequestUrl& url, ExchangeLimits limits,
    std::unique_ptr<Connection>& connection) {
  // No ?: inside the co_await below: g++ 12 destroys a temporary made by ?: there twice.
  std::shared_ptr<asio::ssl::context> tls_context;
  if (url.origin.uses_tls())
    tls_context = *tls;
  auto connect_deadline = limits.deadline;
  if (options.connect_timeout)
    connect_deadline = std::min(connect_deadline, Clock::now() + *options.connect_timeout);
  auto opened =
      co_await Connection::open(executor, std::move(tls_context), url.origin, connect_deadline);
  if (!opened)
    co_return unexpected(ExchangeFailure{std::move(opened.error()), false});
  connection = std::move(*opened);
  co_return co_await connection->exchange(request, url.target, limits);
}

asio::awaitable<Expected<Response, ExchangeFailure>> HttpClient::Impl::exchange_on(
    std::unique_ptr<Connection>& connection, const Request& request, const RequestUrl& url,
    ExchangeLimits limits) {
  if (connection)
    co_return co_await connection->exchange(request, url.target, limits);
  co_return co_await exchange_on_new_connection(request, url, limits, connection);
}

asio::awaitable<Expected<Response, Error>> HttpClient::Impl::exchange_once(const Request& request,
                                                                           const RequestUrl& url) {
  if (url.origin.uses_tls() && !tls)
    co_return unexpected(tls.error());
  const auto start = Clock::now();
  const ExchangeLimits limits{start + request.timeout.value_or(options.timeout),
                              options.max_response_body, options.user_agent};
  const auto method = method_name(request.method);
  const auto path = path_for_log(url.target);

  std::unique_ptr<Connection> connection = pool.take(url.origin);
  const bool reused = connection != nullptr;
  auto result = co_await exchange_on(connection, request, url, limits);
  if (!result && reused && result.error().before_any_answer) {
    http_log().debug("{} {}: the kept-alive connection was closed, sending again on a new one",
                     method, path);
    connection.reset();
    result = co_await exchange_on(connection, request, url, limits);
  }
  if (!result) {
    http_log().debug("{} {} failed after {} ms: {}", method, path, milliseconds_since(start),
                     result.error().error.message());
    co_return unexpected(std::move(result.error().error));
  }
  if (connection->reusable())
    pool.give_back(url.origin, std::move(connection));
  http_log().debug("{} {} {} {} ms", method, path, result->status, milliseconds_since(start));
  co_return std::move(*result);
}

HttpClient::HttpClient(asio::any_io_executor executor, HttpClientOptions options)
    : impl_(std::make_shared<Impl>(std::move(executor), std::move(options))) {}

HttpClient::~HttpClient() = default;

asio::awaitable<Expected<Response, Error>> HttpClient::send(Request request) {
  auto impl = impl_;  // the client may be dropped while this request is still under way
  co_return co_await impl->send(std::move(request));
}

}  // namespace halvorsine::sdk::http
