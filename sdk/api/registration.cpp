/*
 * Builds the registration request's JSON, posts it without an access token and turns the answer
 * into a typed response. An error answer, including an authentication challenge, goes back to the
 * caller unchanged; the caller then calls register_account again with the auth data filled in. A
 * successful answer is checked field by field, and a missing or invalid required field becomes a
 * malformed-answer error.
 */
#include "sdk/api/registration.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/access_token_lifetime.hpp"
#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

constexpr std::string_view kRegister = "POST /_matrix/client/v3/register";

json registration_body(const RegistrationRequest& request) {
  json body = {
      {"username", request.username},
      {"password", request.password},
      {"initial_device_display_name", request.initial_device_display_name},
      {"inhibit_login", false},
  };
  // Left out rather than sent as false when no refresh token is wanted.
  if (request.request_refresh_token)
    body["refresh_token"] = true;
  if (request.auth)
    body["auth"] = request.auth->as_json();
  return body;
}

// The user id is required, the session is optional, but a session that is there must be complete:
// an access token without a device id fails the whole answer.
Expected<RegistrationResponse, Error> read_registration_response(const json& answer) {
  const std::string* user_id = string_field(answer, "user_id");
  if (!user_id)
    return unexpected(malformed_answer(kRegister, "`user_id` is missing"));
  auto parsed = ids::parse_user_id(*user_id);
  if (!parsed)
    return unexpected(malformed_answer(kRegister, "`user_id` is invalid: " + parsed.error()));
  RegistrationResponse response{std::move(*parsed), std::nullopt};
  const std::string* access_token = string_field(answer, "access_token");
  // The account exists even without a token, so this is a success with signed_in left empty.
  if (!access_token)
    return response;
  const std::string* device_id = string_field(answer, "device_id");
  if (!device_id)
    return unexpected(malformed_answer(kRegister, "`access_token` comes without `device_id`"));
  response.signed_in = RegistrationResponse::SignedIn{*device_id, *access_token, std::nullopt,
                                                      access_token_lifetime(answer)};
  // A server may ignore the wish for a refresh token, so its absence is no error.
  if (const auto* refresh = string_field(answer, "refresh_token"))
    response.signed_in->refresh_token = *refresh;
  return response;
}

}  // namespace

// The request is taken by value and so lives in the coroutine itself, while the client is a
// reference and must outlive the awaitable.
boost::asio::awaitable<Expected<RegistrationResponse, Error>> register_account(
    const ApiClient& api, RegistrationRequest request) {
  json body = registration_body(request);
  auto path = ApiPath("/_matrix/client/v3/register").query("kind", "user");
  auto answer = co_await api.post(std::move(path), std::move(body), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return read_registration_response(*answer);
}

// Streams the username and the auth data through its own operator, and leaves the password out.
std::ostream& operator<<(std::ostream& out, const RegistrationRequest& request) {
  out << "registration of " << request.username;
  if (request.auth)
    out << " with " << *request.auth;
  return out;
}

std::ostream& operator<<(std::ostream& out, const RegistrationResponse& response) {
  out << "registration of " << response.user_id.as_string();
  if (response.signed_in)
    out << " on device " << response.signed_in->device_id;
  return out;
}

}  // namespace halvorsine::sdk::api
