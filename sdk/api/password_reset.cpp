/*
 * Makes the two requests of a password reset, both without an access token. Nothing is kept
 * between them, so the caller holds the client secret and the returned `sid`, and supplies the
 * finished authentication data for the second.
 */
#include "sdk/api/password_reset.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

// Used only to name the endpoint in a malformed-answer error.
constexpr std::string_view kRequestToken =
    "POST /_matrix/client/v3/account/password/email/requestToken";

}  // namespace

boost::asio::awaitable<Expected<std::string, Error>> request_password_reset_email(
    const ApiClient& api, PasswordResetEmailRequest request) {
  json body = {
      {"client_secret", std::move(request.client_secret)},
      {"email", std::move(request.email)},
      {"send_attempt", request.send_attempt},
  };
  auto answer = co_await api.post(ApiPath("/_matrix/client/v3/account/password/email/requestToken"),
                                  std::move(body), Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // A successful answer without a textual `sid` is still an error, since the caller could not
  // refer to the validation session.
  const std::string* sid = string_field(*answer, "sid");
  if (!sid)
    co_return unexpected(malformed_answer(kRequestToken, "`sid` is missing"));
  co_return *sid;
}

boost::asio::awaitable<Expected<Unit, Error>> reset_password(const ApiClient& api,
                                                             PasswordReset reset) {
  // `logout_devices` is sent even when false, because the protocol takes a missing value as true
  // and would end the other sessions.
  json body = {
      {"new_password", std::move(reset.new_password)},
      {"logout_devices", reset.logout_devices},
      {"auth", reset.auth.as_json()},
  };
  auto answer = co_await api.post(ApiPath("/_matrix/client/v3/account/password"), std::move(body),
                                  Access::none);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

std::ostream& operator<<(std::ostream& out, const PasswordReset& reset) {
  return out << "password reset with " << reset.auth
             << (reset.logout_devices ? ", signing out every other session" : "");
}

}  // namespace halvorsine::sdk::api
