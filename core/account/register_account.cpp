#include "core/account/register_account.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/account/registration_stage.hpp"
#include "core/account/uia_auth.hpp"
#include "core/auth/password_login.hpp"
#include "core/client/build_client.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/registration.hpp"
#include "sdk/api/uia_challenge.hpp"

namespace halvorsine::account {
namespace {

using nlohmann::json;
using Sent = Expected<Unit, sdk::Error>;

// Requests sent with authentication data after the first one without.
constexpr std::uint32_t kAuthenticatedAttempts = 3;

// Sends one registration request; when the server signs the new device in, the client takes
// that session with its token's lifetime (and the store remembers who it belongs to).
boost::asio::awaitable<Sent> send_registration(sdk::client::Client& client,
                                               sdk::api::RegistrationRequest request) {
  auto response = co_await sdk::api::register_account(client.api(), std::move(request));
  if (!response)
    co_return unexpected(std::move(response.error()));
  if (!response->signed_in)
    co_return Unit{};
  auto& signed_in = *response->signed_in;
  sdk::client::MatrixSession session{
      {std::move(response->user_id), std::move(signed_in.device_id)},
      {std::move(signed_in.access_token), std::move(signed_in.refresh_token)}};
  co_return co_await client.take_registered_session(std::move(session), signed_in.expires_in);
}

// The authentication data for the next stage of `challenge`.
Expected<sdk::api::UiaAuthData, rpc::CoreError> next_auth(const sdk::api::UiaChallenge& challenge,
                                                          const std::optional<std::string>& token) {
  auto stage = next_registration_stage(challenge, token.has_value());
  if (!stage)
    return unexpected(std::move(stage.error()));
  json auth = json::object();
  auth["type"] = *stage;
  auth["session"] = challenge.session ? json(*challenge.session) : json(nullptr);
  if (*stage == kRegistrationTokenStage)
    auth["token"] = *token;
  return uia_auth_to_json(std::move(auth));
}

// Runs the registration through its stages; success once the server created the account.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> complete_registration(
    sdk::client::Client& client, sdk::api::RegistrationRequest request,
    const std::optional<std::string>& token) {
  auto sent = co_await send_registration(client, request);
  for (std::uint32_t attempts = 0;; ++attempts) {
    if (sent)
      co_return Unit{};
    if (attempts == kAuthenticatedAttempts)
      co_return unexpected(rpc::core_error_from_sdk(sent.error()));
    const auto challenge = sdk::api::uia_challenge(sent.error());
    if (!challenge)
      co_return unexpected(rpc::core_error_from_sdk(sent.error()));
    auto auth = next_auth(*challenge, token);
    if (!auth)
      co_return unexpected(std::move(auth.error()));
    request.auth = std::move(*auth);
    sent = co_await send_registration(client, request);
  }
}

}  // namespace

boost::asio::awaitable<Expected<std::shared_ptr<client::ClientState>, rpc::CoreError>>
register_account(std::string homeserver, std::string username, std::string password,
                 std::string device_name, std::optional<std::string> token,
                 records::StoreConfig store) {
  auto client = co_await client::build_client(std::move(homeserver), std::move(store));
  if (!client)
    co_return unexpected(std::move(client.error()));
  sdk::api::RegistrationRequest request{username, password, device_name,
                                        /*request_refresh_token=*/true, std::nullopt};
  auto registered = co_await complete_registration(**client, std::move(request), token);
  if (!registered)
    co_return unexpected(std::move(registered.error()));

  // A server that made the account without signing the device in: sign in as usual.
  if (!(*client)->session()) {
    auto signed_in = co_await auth::sign_in_by_password(
        **client, std::move(username), std::move(password), std::move(device_name));
    if (!signed_in)
      co_return unexpected(std::move(signed_in.error()));
  }
  co_return auth::signed_in_state(std::move(*client));
}

}  // namespace halvorsine::account
