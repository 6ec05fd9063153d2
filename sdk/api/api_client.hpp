#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_path.hpp"
#include "sdk/api/authenticator.hpp"
#include "sdk/api/homeserver_url.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::http {
class HttpClient;
enum class Method;
}  // namespace halvorsine::sdk::http

namespace halvorsine::sdk::api {

// Whether a request carries the access token.
enum class Access { none, access_token };

// Hands out the current access token, or none when signed out.
using AccessTokenProvider = std::function<std::optional<std::string>()>;

// The client-server API of one homeserver: JSON in and out, every answer classified once.
// A call's result is
// - the answer's JSON for a 2xx status with a JSON body;
// - a transport failure when no answer came (see HttpClient::send);
// - a `MatrixErrorResponse` when the status is an error and the body is the standard Matrix
//   error body (errcode, error, retry_after_ms; the whole body kept for UIA flows);
// - an `OtherErrorResponse` for an error status with any other body, and for a 2xx answer whose
//   body is not JSON;
// - a local failure when a token is needed and there is none, or the request body is not text.
// An authenticated request that the server refuses with M_UNKNOWN_TOKEN goes to the
// authenticator, and is sent once more when it answers a renewed token.
// The ApiClient must outlive the calls it makes.
class ApiClient {
 public:
  ApiClient(std::shared_ptr<http::HttpClient> http, HomeserverUrl homeserver,
            AccessTokenProvider access_token = {});
  ApiClient(std::shared_ptr<http::HttpClient> http, HomeserverUrl homeserver,
            std::shared_ptr<Authenticator> authenticator);

  const HomeserverUrl& homeserver() const { return homeserver_; }

  using JsonResult = boost::asio::awaitable<Expected<nlohmann::json, Error>>;
  // How long one exchange may take when a call sets it (a long poll, a slow first answer);
  // the HTTP client's default otherwise.
  using ExchangeTimeout = std::optional<std::chrono::milliseconds>;
  JsonResult get(ApiPath path, Access access = Access::access_token,
                 ExchangeTimeout timeout = std::nullopt) const;
  JsonResult post(ApiPath path, nlohmann::json body, Access access = Access::access_token) const;
  JsonResult put(ApiPath path, nlohmann::json body, Access access = Access::access_token) const;
  JsonResult delete_(ApiPath path, Access access = Access::access_token) const;

 private:
  JsonResult send(http::Method method, const ApiPath& path, std::optional<std::string> body,
                  Access access, ExchangeTimeout timeout = std::nullopt) const;
  JsonResult send_json(http::Method method, const ApiPath& path, const nlohmann::json& body,
                       Access access) const;
  JsonResult exchange(http::Method method, const ApiPath& path,
                      const std::optional<std::string>& body,
                      const std::optional<std::string>& access_token,
                      ExchangeTimeout timeout) const;

  std::shared_ptr<http::HttpClient> http_;
  HomeserverUrl homeserver_;
  std::shared_ptr<Authenticator> authenticator_;
};

}  // namespace halvorsine::sdk::api
