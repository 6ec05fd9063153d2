/*
 * Sends four kinds of request to an authorization server and turns the answers into values or
 * errors. Each public function builds a body, JSON for registration and form fields for the rest,
 * and passes it through `post`, which makes an error of a failed send or a status outside 200 to
 * 299. The code exchange and the refresh share `token_request` and so read their tokens alike. No
 * state is kept between calls; the client and the endpoint strings are taken by reference and must
 * outlive the awaited call.
 */
#include "sdk/auth/oauth_exchanges.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "sdk/api/answer_fields.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::sdk::auth {
namespace {

using FormFields = std::vector<std::pair<std::string, std::string>>;

std::string form_encoded(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty())
      body += '&';
    body += boost::urls::encode(name, boost::urls::unreserved_chars) + "=" +
            boost::urls::encode(value, boost::urls::unreserved_chars);
  }
  return body;
}

// A refusal as the server worded it: its error code and description are meant for people and
// carry no secret; anything else in the body is left out.
Error oauth_refusal(const http::Response& response) {
  // Without exceptions, text that is not JSON gives a discarded value, which is no object and so
  // takes the plain status error below.
  const auto body = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object() || !api::string_field(body, "error"))
    return Error::from_response(response.status, "");
  // Status 400 with `error` "invalid_grant" and description "expired" reads "the authorization
  // server answered 400 invalid_grant: expired"; without a description the text ends after the
  // code.
  std::string text = "the authorization server answered " + std::to_string(response.status) + " " +
                     *api::string_field(body, "error");
  if (const auto* description = api::string_field(body, "error_description"))
    text += ": " + *description;
  return OtherErrorResponse{response.status, std::move(text)};
}

// Content type and body are taken by value because the coroutine may be suspended long after the
// caller's expression has ended.
boost::asio::awaitable<Expected<http::Response, Error>> post(http::HttpClient& http,
                                                             const std::string& url,
                                                             std::string content_type,
                                                             std::string body) {
  http::Request request;
  request.method = http::Method::post;
  request.url = url;
  request.headers = {{"Content-Type", std::move(content_type)}, {"Accept", "application/json"}};
  request.body = std::move(body);
  auto response = co_await http.send(std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  // A redirect status counts as a refusal as well, so callers get a response only when it is 2xx.
  if (response->status < 200 || response->status >= 300)
    co_return unexpected(oauth_refusal(*response));
  co_return std::move(*response);
}

// `endpoint` only labels the error. An array, a bare string or an unparsable body is refused here,
// so the callers can look up fields without checking the type again.
Expected<nlohmann::json, Error> json_answer(const http::Response& response,
                                            std::string_view endpoint) {
  auto body = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object())
    return unexpected(api::malformed_answer(endpoint, "the answer is no JSON object"));
  return body;
}

// Only `access_token` is required. A missing refresh token stays empty instead of failing, which
// lets `SessionAuthenticator` keep the one it already has.
Expected<api::RefreshedTokens, Error> read_token_answer(const http::Response& response) {
  constexpr std::string_view kEndpoint = "POST token endpoint";
  auto body = json_answer(response, kEndpoint);
  if (!body)
    return unexpected(std::move(body.error()));
  const std::string* access = api::string_field(*body, "access_token");
  if (!access)
    return unexpected(api::malformed_answer(kEndpoint, "`access_token` is missing"));
  api::RefreshedTokens tokens{*access, std::nullopt, std::nullopt};
  if (const std::string* refresh = api::string_field(*body, "refresh_token"))
    tokens.refresh_token = *refresh;
  // Only a non-negative whole number counts: 3600 becomes 3600 seconds, while "3600" as a string,
  // a negative number or a fraction leaves the lifetime unknown.
  if (const auto expires = body->find("expires_in");
      expires != body->end() && expires->is_number_unsigned())
    tokens.expires_in = std::chrono::seconds(expires->get<std::uint64_t>());
  return tokens;
}

// `fields` is a reference into the calling coroutine's frame, so callers await this call directly
// rather than handing the awaitable on.
boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> token_request(
    http::HttpClient& http, const std::string& token_endpoint, const FormFields& fields) {
  std::string body = form_encoded(fields);
  auto response =
      co_await post(http, token_endpoint, "application/x-www-form-urlencoded", std::move(body));
  if (!response)
    co_return unexpected(std::move(response.error()));
  co_return read_token_answer(*response);
}

}  // namespace

boost::asio::awaitable<Expected<std::string, Error>> register_oauth_client(
    http::HttpClient& http, const std::string& registration_endpoint,
    const std::string& metadata_json) {
  auto response = co_await post(http, registration_endpoint, "application/json", metadata_json);
  if (!response)
    co_return unexpected(std::move(response.error()));
  auto body = json_answer(*response, "POST registration endpoint");
  if (!body)
    co_return unexpected(std::move(body.error()));
  // Only the client id is read from the answer; whatever else the server registered or changed is
  // not passed on.
  const std::string* client_id = api::string_field(*body, "client_id");
  if (!client_id)
    co_return unexpected(
        api::malformed_answer("POST registration endpoint", "`client_id` is missing"));
  co_return *client_id;
}

boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> exchange_authorization_code(
    http::HttpClient& http, const std::string& token_endpoint, CodeExchange exchange) {
  const FormFields fields{{"grant_type", "authorization_code"},
                          {"code", std::move(exchange.code)},
                          {"redirect_uri", std::move(exchange.redirect_uri)},
                          {"client_id", std::move(exchange.client_id)},
                          {"code_verifier", std::move(exchange.code_verifier)}};
  co_return co_await token_request(http, token_endpoint, fields);
}

boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> refresh_oauth_tokens(
    http::HttpClient& http, const std::string& token_endpoint, const std::string& client_id,
    std::string refresh_token) {
  // The refresh token is moved into the fields, so this coroutine's parameter is spent after this
  // line.
  const FormFields fields{{"grant_type", "refresh_token"},
                          {"refresh_token", std::move(refresh_token)},
                          {"client_id", client_id}};
  co_return co_await token_request(http, token_endpoint, fields);
}

boost::asio::awaitable<Expected<Unit, Error>> revoke_oauth_token(
    http::HttpClient& http, const std::string& revocation_endpoint, const std::string& client_id,
    std::string token, std::string hint) {
  std::string body = form_encoded({{"token", std::move(token)},
                                   {"token_type_hint", std::move(hint)},
                                   {"client_id", client_id}});
  // A 2xx status is the whole success: the answer's body is not parsed, so an empty one is fine.
  auto response = co_await post(http, revocation_endpoint, "application/x-www-form-urlencoded",
                                std::move(body));
  if (!response)
    co_return unexpected(std::move(response.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::auth
