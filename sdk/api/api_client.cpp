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
  if (json.is_discarded()) {
    return unexpected(Error(OtherErrorResponse{response.status, std::move(response.body)}));
  }
  return json;
}

Expected<std::string, Error> serialize(const nlohmann::json& body) {
  try {
    return body.dump();
  } catch (const nlohmann::json::type_error&) {
    return unexpected(Error::local("the request body is not valid UTF-8 text"));
  }
}

}  // namespace

ApiClient::ApiClient(std::shared_ptr<http::HttpClient> http, HomeserverUrl homeserver,
                     AccessTokenProvider access_token)
    : http_(std::move(http)),
      homeserver_(std::move(homeserver)),
      access_token_(std::move(access_token)) {}

ApiClient::JsonResult ApiClient::get(ApiPath path, Access access) const {
  co_return co_await send(http::Method::get, path, std::nullopt, access);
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
  auto text = serialize(body);
  if (!text)
    co_return unexpected(std::move(text.error()));
  std::optional<std::string> payload = std::move(*text);
  co_return co_await send(method, path, std::move(payload), access);
}

ApiClient::JsonResult ApiClient::send(http::Method method, const ApiPath& path,
                                      std::optional<std::string> body, Access access) const {
  http::Request request;
  request.method = method;
  request.url = homeserver_.url_for(path);
  request.headers.push_back({"Accept", "application/json"});
  if (access == Access::access_token) {
    std::optional<std::string> token = access_token_ ? access_token_() : std::nullopt;
    if (!token)
      co_return unexpected(Error::local("not signed in: there is no access token"));
    request.headers.push_back({"Authorization", "Bearer " + *token});
  }
  if (body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(*body);
  }
  auto response = co_await http_->send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  co_return classify(std::move(*response));
}

}  // namespace halvorsine::sdk::api
