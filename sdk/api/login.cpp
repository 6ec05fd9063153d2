/*
 * Carries out the sign-in calls over an ApiClient. Each public coroutine sends its request with
 * Access::none, hands a failed request's error back unchanged and otherwise passes the JSON answer
 * to a reader in the unnamed namespace. The readers turn a missing or mistyped required field into
 * a malformed_answer error, while an optional text such as `icon` just stays empty. Both login
 * variants share one reader and so accept the same answers. Nothing is stored here: the caller
 * keeps the tokens.
 */
#include "sdk/api/login.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/access_token_lifetime.hpp"
#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

// These only label malformed-answer errors; the request paths are spelled out separately, so a
// changed endpoint has to be edited in both places.
constexpr std::string_view kLoginFlows = "GET /_matrix/client/v3/login";
constexpr std::string_view kLogin = "POST /_matrix/client/v3/login";
constexpr std::string_view kRefresh = "POST /_matrix/client/v3/refresh";

ApiPath login_path() {
  return ApiPath("/_matrix/client/v3/login");
}

// string_field gives null for a missing field and also for one that is not text, so an `id` of 5
// is refused like no id at all, while a mistyped `icon` or `brand` counts as absent.
Expected<IdentityProvider, Error> read_identity_provider(const json& value) {
  const std::string* id = string_field(value, "id");
  const std::string* name = string_field(value, "name");
  if (!id || !name)
    return unexpected(malformed_answer(kLoginFlows, "an identity provider lacks `id` or `name`"));
  IdentityProvider provider{*id, *name, std::nullopt, std::nullopt};
  if (const auto* icon = string_field(value, "icon"))
    provider.icon = *icon;
  if (const auto* brand = string_field(value, "brand"))
    provider.brand = *brand;
  return provider;
}

// Expects an object, which read_login_flows has checked. One bad provider fails the flow, and with
// it the whole list, instead of being skipped.
Expected<LoginFlow, Error> read_login_flow(const json& value) {
  const std::string* type = string_field(value, "type");
  if (!type)
    return unexpected(malformed_answer(kLoginFlows, "a flow lacks `type`"));
  LoginFlow flow{*type, {}};
  const auto providers = value.find("identity_providers");
  if (providers == value.end())
    return flow;
  // Absent and wrong differ here: no key means no providers, but a null or an object is an error.
  if (!providers->is_array()) {
    return unexpected(malformed_answer(kLoginFlows, "`identity_providers` is not a list"));
  }
  for (const auto& item : *providers) {
    auto provider = read_identity_provider(item);
    if (!provider)
      return unexpected(std::move(provider.error()));
    flow.identity_providers.push_back(std::move(*provider));
  }
  return flow;
}

Expected<std::vector<LoginFlow>, Error> read_login_flows(const json& answer) {
  // The is_object test is repeated below so that `flows` is dereferenced only when it points to a
  // found member.
  const auto flows = answer.is_object() ? answer.find("flows") : answer.end();
  if (!answer.is_object() || flows == answer.end() || !flows->is_array()) {
    return unexpected(malformed_answer(kLoginFlows, "no list of `flows`"));
  }
  std::vector<LoginFlow> result;
  for (const auto& item : *flows) {
    if (!item.is_object())
      return unexpected(malformed_answer(kLoginFlows, "a flow is not an object"));
    auto flow = read_login_flow(item);
    if (!flow)
      return unexpected(std::move(flow.error()));
    result.push_back(std::move(*flow));
  }
  return result;
}

json password_login_body(const PasswordLogin& login) {
  json body = {
      {"type", "m.login.password"},
      {"identifier", {{"type", "m.id.user"}, {"user", login.user}}},
      {"password", login.password},
  };
  if (login.initial_device_display_name) {
    body["initial_device_display_name"] = *login.initial_device_display_name;
  }
  if (login.device_id)
    body["device_id"] = *login.device_id;
  // When not wanted, the key is left out rather than sent as false.
  if (login.request_refresh_token)
    body["refresh_token"] = true;
  return body;
}

// Walks from `well_known` through `m.homeserver` to `base_url` and stops at the first missing or
// mistyped step. That yields nullopt and does not fail the login.
std::optional<std::string> well_known_homeserver(const json& answer) {
  const json* well_known = object_field(answer, "well_known");
  const json* homeserver = well_known ? object_field(*well_known, "m.homeserver") : nullptr;
  const std::string* base_url = homeserver ? string_field(*homeserver, "base_url") : nullptr;
  return base_url ? std::optional<std::string>(*base_url) : std::nullopt;
}

Expected<LoginResponse, Error> read_login_response(const json& answer) {
  const std::string* user_id = string_field(answer, "user_id");
  const std::string* access_token = string_field(answer, "access_token");
  const std::string* device_id = string_field(answer, "device_id");
  // The message names the fields but not their values, which keeps a received access token out of
  // the error text.
  if (!user_id || !access_token || !device_id) {
    return unexpected(
        malformed_answer(kLogin, "`user_id`, `access_token` or `device_id` is missing"));
  }
  auto parsed_user = ids::parse_user_id(*user_id);
  if (!parsed_user) {
    return unexpected(malformed_answer(kLogin, "`user_id` is invalid: " + parsed_user.error()));
  }
  // Filled by position, in the order of LoginResponse. Device id and access token are both
  // strings, so swapping them would still compile and operator<< would then print the token.
  LoginResponse response{std::move(*parsed_user),
                         *device_id,
                         *access_token,
                         std::nullopt,
                         access_token_lifetime(answer),
                         well_known_homeserver(answer)};
  if (const auto* refresh = string_field(answer, "refresh_token"))
    response.refresh_token = *refresh;
  return response;
}

// Only the access token is required. Without a `refresh_token` in the answer the field stays
// nullopt, which tells the caller that no new one came.
Expected<RefreshedTokens, Error> read_refreshed_tokens(const json& answer) {
  const std::string* access_token = string_field(answer, "access_token");
  if (!access_token)
    return unexpected(malformed_answer(kRefresh, "`access_token` is missing"));
  RefreshedTokens tokens{*access_token, std::nullopt, access_token_lifetime(answer)};
  if (const auto* refresh = string_field(answer, "refresh_token"))
    tokens.refresh_token = *refresh;
  return tokens;
}

}  // namespace

boost::asio::awaitable<Expected<std::vector<LoginFlow>, Error>> get_login_flows(
    const ApiClient& api) {
  auto answer = co_await api.get(login_path(), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_login_flows(*answer);
}

// `login` is taken by value and so lives in the coroutine frame, but `api` is only referenced and
// must outlive the awaitable.
boost::asio::awaitable<Expected<LoginResponse, Error>> login_with_password(const ApiClient& api,
                                                                           PasswordLogin login) {
  json body = password_login_body(login);
  auto answer = co_await api.post(login_path(), std::move(body), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_login_response(*answer);
}

boost::asio::awaitable<Expected<LoginResponse, Error>> login_with_token(const ApiClient& api,
                                                                        TokenLogin login) {
  // The display name is not optional here, so an empty one is sent as "".
  json body = {
      {"type", "m.login.token"},
      {"token", std::move(login.token)},
      {"initial_device_display_name", std::move(login.initial_device_display_name)},
  };
  auto answer = co_await api.post(login_path(), std::move(body), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_login_response(*answer);
}

boost::asio::awaitable<Expected<RefreshedTokens, Error>> refresh_access_token(
    const ApiClient& api, std::string refresh_token) {
  json body = {{"refresh_token", std::move(refresh_token)}};
  auto answer =
      co_await api.post(ApiPath("/_matrix/client/v3/refresh"), std::move(body), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_refreshed_tokens(*answer);
}

std::ostream& operator<<(std::ostream& out, const PasswordLogin& login) {
  return out << "password login for " << login.user;
}

std::ostream& operator<<(std::ostream& out, const TokenLogin&) {
  return out << "login-token sign-in";
}

std::ostream& operator<<(std::ostream& out, const LoginResponse& response) {
  return out << "login of " << response.user_id.as_string() << " on device " << response.device_id;
}

std::ostream& operator<<(std::ostream& out, const RefreshedTokens& tokens) {
  return out << "refreshed tokens" << (tokens.refresh_token ? " (with a new refresh token)" : "");
}

}  // namespace halvorsine::sdk::api
