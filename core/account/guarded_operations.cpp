#include "core/account/guarded_operations.hpp"

#include "core/account/reauthentication.hpp"
#include "sdk/api/account_management.hpp"

namespace halvorsine::account {

UiaResult change_password_with_auth(std::shared_ptr<sdk::client::Client> client,
                                    std::string new_password,
                                    std::optional<records::UiaAuth> answer) {
  GuardedRequest change =
      [client, new_password = std::move(new_password)](std::optional<sdk::api::UiaAuthData> auth) {
        return sdk::api::change_password(client->api(), new_password, std::move(auth));
      };
  co_return co_await run_with_uia(*client, answer, change);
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
