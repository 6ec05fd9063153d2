/*
 * Runs the two halves of a password reset as separate coroutines, each on an unauthenticated
 * client of its own. The first turns the secret and the address into a request for a mail and
 * returns the validation session id; the second packs that id with the secret into authentication
 * data and sends it beside the new password. No state is kept between them, so the caller must
 * hand the same secret to both.
 */
#include "core/account/password_reset.hpp"

#include <nlohmann/json.hpp>

#include "core/account/client_secret.hpp"
#include "core/account/uia_auth.hpp"
#include "core/account/unauthenticated_client.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/password_reset.hpp"

namespace halvorsine::account {

// The strings come by value because the body can suspend at a co_await, and references to a
// caller's temporaries could dangle by the time it resumes.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> request_password_reset(
    std::string homeserver, std::string email, std::string client_secret,
    std::uint32_t send_attempt) {
  auto client = co_await build_unauthenticated_client(std::move(homeserver));
  if (!client)
    co_return unexpected(std::move(client.error()));
  // The secret is parsed only after the client is built, so with both a dead server and a
  // malformed secret the caller hears of the server. In either case no mail is requested.
  auto secret = parse_client_secret(std::move(client_secret));
  if (!secret)
    co_return unexpected(std::move(secret.error()));
  sdk::api::PasswordResetEmailRequest request{std::move(*secret), std::move(email), send_attempt};
  auto sid = co_await sdk::api::request_password_reset_email((*client)->api(), std::move(request));
  if (!sid)
    co_return unexpected(rpc::core_error_from_http(sid.error()));
  co_return std::move(*sid);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> reset_password(std::string homeserver,
                                                                      std::string new_password,
                                                                      std::string client_secret,
                                                                      std::string sid,
                                                                      bool logout_devices) {
  auto client = co_await build_unauthenticated_client(std::move(homeserver));
  if (!client)
    co_return unexpected(std::move(client.error()));
  nlohmann::json creds = nlohmann::json::object();
  creds["sid"] = std::move(sid);
  creds["client_secret"] = std::move(client_secret);
  nlohmann::json auth = nlohmann::json::object();
  auth["type"] = "m.login.email.identity";
  auth["threepid_creds"] = std::move(creds);
  auto data = uia_auth_to_json(std::move(auth));
  if (!data)
    co_return unexpected(std::move(data.error()));
  sdk::api::PasswordReset reset{std::move(new_password), logout_devices, std::move(*data)};
  auto done = co_await sdk::api::reset_password((*client)->api(), std::move(reset));
  if (!done)
    co_return unexpected(rpc::core_error_from_http(done.error()));
  co_return Unit{};
}

}  // namespace halvorsine::account
