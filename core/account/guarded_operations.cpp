#include "core/account/guarded_operations.hpp"

#include "core/account/reauthentication.hpp"
#include "sdk/api/account_management.hpp"
#include "sdk/named_logger.hpp"

namespace halvorsine::account {
namespace {

spdlog::logger& account_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::account");
  return *logger;
}

}  // namespace

UiaResult change_password_with_auth(std::shared_ptr<sdk::client::Client> client,
                                    std::string new_password,
                                    std::optional<records::UiaAuth> answer) {
  GuardedRequest change = [client, new_password](std::optional<sdk::api::UiaAuthData> auth) {
    return sdk::api::change_password(client->api(), new_password, std::move(auth));
  };
  auto outcome = co_await run_with_uia(*client, answer, change);
  if (!outcome || !std::holds_alternative<records::UiaOutcome::Done>(outcome->value))
    co_return outcome;
  // Signing the other devices out can end this session's refresh token and, with it, its
  // access token, while the server still answers the old token from its cache for a while; a
  // later guarded request then fails. Signing in again on the same device with the new
  // password gives the session tokens the server keeps.
  if (auto renewed = co_await client->renew_session_with_password(new_password); !renewed)
    account_log().warn("the session was not renewed after the password change: {}",
                       renewed.error().message());
  co_return outcome;
}

UiaResult deactivate_account_with_auth(std::shared_ptr<sdk::client::Client> client, bool erase,
                                       std::optional<records::UiaAuth> answer) {
  GuardedRequest deactivate = [client, erase](std::optional<sdk::api::UiaAuthData> auth) {
    return sdk::api::deactivate_account(client->api(), erase, std::move(auth));
  };
  co_return co_await run_with_uia(*client, answer, deactivate);
}

UiaResult delete_devices_with_auth(std::shared_ptr<sdk::client::Client> client,
                                   std::vector<std::string> device_ids,
                                   std::optional<records::UiaAuth> answer) {
  GuardedRequest remove =
      [client, device_ids = std::move(device_ids)](std::optional<sdk::api::UiaAuthData> auth) {
        return sdk::api::delete_devices(client->api(), device_ids, std::move(auth));
      };
  co_return co_await run_with_uia(*client, answer, remove);
}

}  // namespace halvorsine::account
