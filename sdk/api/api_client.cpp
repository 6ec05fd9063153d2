/*
 * Sends requests to the homeserver and turns the replies into a JSON value or an `Error`. The
 * public methods lead to `send`, which obtains the access token, and `exchange` makes a single
 * HTTP round trip whose reply `classify` judges. When the server refuses the token as unknown,
 * `send` asks the authenticator to renew it and repeats the request at most once. The path and
 * body live in the frames of the waiting coroutines, so the references passed down stay valid
 * throughout.
 */
#include "sdk/api/api_client.hpp"

#include <nlohmann/json.hpp>

#include "sdk/http/http_client.hpp"

namespace halvorsine::sdk::api {
namespace {

bool is_success(unsigned status) {
  return status >= 200 && status < 300;
}

Expected<nlohmann::json, Error> classify(http::Response response) {
  if (!is_success(response.status)) {
    return unexpected(Error::from_response(response.status, std::move(response.body)));
  }
  auto json = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  // Success also needs a JSON body: a 200 or 204 with empty text ends up as an error that carries
  // that status.
  if (json.is_discarded()) {
    return unexpected(Error(OtherErrorResponse{response.status, std::move(response.body)}));
  }
  return json;
}

bool is_unknown_token(const Expected<nlohmann::json, Error>& result) {
  if (result)
    return false;
  const auto* refusal = result.error().matrix_error();
  // Both the status and the code must match; another 401, such as a demand for further
  // authentication, goes back to the caller without a renewal.
  return refusal && refusal->status == 401 && refusal->errcode == "M_UNKNOWN_TOKEN";
}

// The access token from a plain provider; no renewal.
class ProvidedToken : public Authenticator {
 public:
  explicit ProvidedToken(AccessTokenProvider provider) : provider_(std::move(provider)) {}

  boost::asio::awaitable<std::optional<std::string>> access_token() override {
    // An unset provider gives no token, which `send` reports as not signed in.
    co_return provider_ ? provider_() : std::nullopt;
  }
  boost::asio::awaitable<Renewal> renew_after_refusal(std::string, MatrixErrorResponse) override {
    co_return Renewal{};
  }

 private:
  AccessTokenProvider provider_;
};

Expected<std::string, Error> serialize(const nlohmann::json& body) {
  try {
    // `dump` throws a type error on strings that are not valid UTF-8; it is caught so that callers
    // get an `Error`, as for other failures.
    return body.dump();
  } catch (const nlohmann::json::type_error&) {
    return unexpected(Error::local("the request body is not valid UTF-8 text"));
  }
}

}  // namespace

ApiClient::ApiClient(std::shared_ptr<http::HttpClient> http, HomeserverUrl homeserver,
                     AccessTokenProvider access_token)
    : ApiClient(std::move(http), std::move(homeserver),
                std::make_shared<ProvidedToken>(std::move(access_token))) {}

ApiClient::ApiClient(std::shared_ptr<http::HttpClient> http, HomeserverUrl homeserver,
                     std::shared_ptr<Authenticator> authenticator)
    : http_(std::move(http)),
      homeserver_(std::move(homeserver)),
      authenticator_(std::move(authenticator)) {}

ApiClient::JsonResult ApiClient::get(ApiPath path, Access access, ExchangeTimeout timeout) const {
  co_return co_await send(http::Method::get, path, std::nullopt, access, timeout);
}

ApiClient::JsonResult ApiClient::post(ApiPath path, nlohmann::json body, Access access) const {
  co_return co_await send_json(http::Method::post, path, body, access);
}

ApiClient::JsonResult ApiClient::put(ApiPath path, nlohmann::json body, Access access) const {
  co_return co_await send_json(http::Method::put, path, body, access);
}

ApiClient::JsonResult ApiClient::delete_(ApiPath path, Access access) const {
  co_return co_await send(http::Method::delete_, path, std::nullopt, access);
}

ApiClient::JsonResult ApiClient::send_json(http::Method method, const ApiPath& path,
                                           const nlohmann::json& body, Access access) const {
  // The body is turned into text once, before a token is asked for, so the repeat after a renewal
  // sends the same bytes.
  auto text = serialize(body);
  if (!text)
    co_return unexpected(std::move(text.error()));
  std::optional<std::string> payload = std::move(*text);
  co_return co_await send(method, path, std::move(payload), access);
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
ApiClient::JsonResult ApiClient::send(http::Method method, const ApiPath& path,
                                      std::optional<std::string> body, Access access,
                                      ExchangeTimeout timeout) const {
  if (access == Access::none)
    co_return co_await exchange(method, path, body, std::nullopt, timeout);
  std::optional<std::string> token;
  if (authenticator_)
    token = co_await authenticator_->access_token();
  // Also taken when there is no authenticator, so the renewal below can rely on having one.
  if (!token)
    co_return unexpected(Error::local("not signed in: there is no access token"));
  auto result = co_await exchange(method, path, body, token, timeout);
  if (!is_unknown_token(result))
    co_return result;
  // Copied, not moved, because `result` is still returned below when the renewal brings neither a
  // token nor a failure.
  MatrixErrorResponse refusal = *result.error().matrix_error();
  auto renewal =
      co_await authenticator_->renew_after_refusal(std::move(*token), std::move(refusal));
  // The outcome of this second try is final: another refusal does not start another renewal.
  if (renewal.token)
    co_return co_await exchange(method, path, body, renewal.token, timeout);
  // The renewal's own failure replaces the refusal, so the caller does not read a passing problem
  // as a rejected token.
  if (renewal.passing_failure)
    co_return unexpected(std::move(*renewal.passing_failure));
  co_return result;
}
#pragma GCC diagnostic pop

ApiClient::JsonResult ApiClient::exchange(http::Method method, const ApiPath& path,
                                          const std::optional<std::string>& body,
                                          const std::optional<std::string>& access_token,
                                          ExchangeTimeout timeout) const {
  http::Request request;
  request.method = method;
  request.timeout = timeout;
  request.url = homeserver_.url_for(path);
  request.headers.push_back({"Accept", "application/json"});
  if (access_token)
    request.headers.push_back({"Authorization", "Bearer " + *access_token});
  if (body) {
    request.headers.push_back({"Content-Type", "application/json"});
    // Copied because `send` may need the same body for a second exchange.
    request.body = *body;
  }
  auto response = co_await http_->send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  co_return classify(std::move(*response));
}

}  // namespace halvorsine::sdk::api
