#include "core/rpc/account_settings_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/account/profile_fields.hpp"
#include "core/features/message_search.hpp"
#include "core/rpc/client_of.hpp"
#include "core/settings/global_account_data.hpp"

namespace halvorsine::rpc {

using boost::asio::awaitable;

awaitable<Expected<bool, CoreError>> rpc_client_can_set_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::can_set_profile_field(**sdk, field);
}

awaitable<Expected<std::optional<records::SharedJson>, CoreError>> rpc_client_profile_field(
    std::shared_ptr<HalvorClient> client, std::string user_id, std::string field) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::profile_field(**sdk, user_id, field);
}

awaitable<Expected<NullResult, CoreError>> rpc_client_set_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field, records::SharedJson value) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return null_unless_failed(co_await account::set_profile_field(**sdk, field, *value));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_delete_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return null_unless_failed(co_await account::delete_profile_field(**sdk, field));
}

awaitable<Expected<std::optional<records::SharedJson>, CoreError>> rpc_client_account_data(
    std::shared_ptr<HalvorClient> client, std::string type) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await settings::read_global_account_data(**sdk, std::move(type));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_set_account_data(
    std::shared_ptr<HalvorClient> client, std::string type, records::SharedJson content) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return null_unless_failed(
      co_await settings::write_global_account_data(**sdk, std::move(type), *content));
}

awaitable<Expected<std::vector<std::string>, CoreError>> rpc_client_account_data_types(
    std::shared_ptr<HalvorClient> client) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await settings::account_data_types(**sdk);
}

awaitable<Expected<std::vector<records::SearchHit>, CoreError>> rpc_client_search_messages(
    std::shared_ptr<HalvorClient> client, std::string query, std::optional<std::string> room_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await features::search_messages(**sdk, std::move(query), std::move(room_id));
}

}  // namespace halvorsine::rpc
