/*
 * Carries out account and settings calls made on a `HalvorClient`, from profile fields and account
 * data to guarded operations, email addresses, management links and message search. Each body
 * first gets what it works on, either the SDK client through `sdk_client_of` or the client state
 * through `state()`, and returns that step's error at once, so the feature code never starts
 * without it. It then awaits a single function of the account, settings or features code and
 * returns its outcome. The bodies share no state of their own.
 */
#include "core/rpc/account_settings_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/account/account_links.hpp"
#include "core/account/email_addresses.hpp"
#include "core/account/guarded_operations.hpp"
#include "core/account/profile_fields.hpp"
#include "core/features/message_search.hpp"
#include "core/rpc/client_of.hpp"
#include "core/settings/global_account_data.hpp"

namespace halvorsine::rpc {

using boost::asio::awaitable;

// The local `sdk` and the parameter `field` both live in the coroutine frame, so references to
// them hold until the awaited call ends.
awaitable<Expected<bool, CoreError>> rpc_client_can_set_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::can_set_profile_field(**sdk, field);
}

// The result has two levels: the outer `Expected` tells of failure, the inner optional whether
// there is a value. A caller must check both.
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
  // `*value` hands over the JSON behind the shared handle, so `value` must not be null.
  co_return null_unless_failed(co_await account::set_profile_field(**sdk, field, *value));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_delete_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // A deletion has no value to report, so success becomes a null result and an error is kept.
  co_return null_unless_failed(co_await account::delete_profile_field(**sdk, field));
}

// An empty optional is a success without content, not an error.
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
  // `type` is moved, while `content` is only dereferenced and so must not be null.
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

// Hands over the client handle with a move, where the calls above lend a reference, so `sdk` must
// not be used afterwards. Under Matrix user-interactive authentication a first call without `auth`
// is normally answered with a challenge, and the caller then repeats the call with `auth` filled
// in.
UiaOutcomeTask rpc_client_change_password_with_auth(std::shared_ptr<HalvorClient> client,
                                                    std::string new_password,
                                                    std::optional<records::UiaAuth> auth) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::change_password_with_auth(std::move(*sdk), std::move(new_password),
                                                        std::move(auth));
}

// Follows the same authentication rounds as the password change. `erase` has to be given again on
// the repeated call, since nothing here remembers it.
UiaOutcomeTask rpc_client_deactivate_account_with_auth(std::shared_ptr<HalvorClient> client,
                                                       bool erase,
                                                       std::optional<records::UiaAuth> auth) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::deactivate_account_with_auth(std::move(*sdk), erase, std::move(auth));
}

// Passes the whole list to one operation, so a single `auth` goes with all the devices.
UiaOutcomeTask rpc_client_delete_devices_with_auth(std::shared_ptr<HalvorClient> client,
                                                   std::vector<std::string> device_ids,
                                                   std::optional<records::UiaAuth> auth) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::delete_devices_with_auth(std::move(*sdk), std::move(device_ids),
                                                       std::move(auth));
}

// The email calls work on the client state and not on the SDK client alone, so they fetch it with
// `state()`.
awaitable<Expected<std::vector<records::ThirdPartyId>, CoreError>> rpc_client_email_addresses(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await account::email_addresses(**state);
}

// Starts the email flow. Matrix ties the mail to `client_secret`, and a server that has already
// seen this `send_attempt` need not mail again, so a resend needs a higher number.
awaitable<Expected<std::string, CoreError>> rpc_client_request_email_token(
    std::shared_ptr<HalvorClient> client, std::string address, std::string client_secret,
    std::uint32_t send_attempt) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await account::request_email_token(**state, std::move(address),
                                                  std::move(client_secret), send_attempt);
}

// Finishes what `rpc_client_request_email_token` began, so `client_secret` must be the same one.
// `code` may be absent, and `auth` follows the rounds of the other guarded operations.
UiaOutcomeTask rpc_client_add_email_with_auth(std::shared_ptr<HalvorClient> client,
                                              std::string client_secret, std::string sid,
                                              std::optional<std::string> code,
                                              std::optional<records::UiaAuth> auth) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await account::add_email_with_auth(**state, std::move(client_secret), std::move(sid),
                                                  std::move(code), std::move(auth));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_remove_email(
    std::shared_ptr<HalvorClient> client, std::string address) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The address alone picks the entry to remove; unlike adding one, this takes no `auth`.
  co_return null_unless_failed(co_await account::remove_email(**state, std::move(address)));
}

// Having no link is a valid answer, given as an empty optional and kept apart from an error.
awaitable<Expected<std::optional<std::string>, CoreError>> rpc_client_account_management_url(
    std::shared_ptr<HalvorClient> client) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::account_management_url(**sdk);
}

// `device_id` is not checked in this body; it goes on to the link function as given.
awaitable<Expected<std::optional<std::string>, CoreError>> rpc_client_device_management_url(
    std::shared_ptr<HalvorClient> client, std::string device_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::device_management_url(**sdk, device_id);
}

awaitable<Expected<std::optional<std::string>, CoreError>> rpc_client_well_known_homeserver_url(
    std::shared_ptr<HalvorClient> client) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await account::well_known_homeserver_url(**sdk);
}

// An absent `room_id` is passed on as absent, so the search code decides what that means for the
// scope.
awaitable<Expected<std::vector<records::SearchHit>, CoreError>> rpc_client_search_messages(
    std::shared_ptr<HalvorClient> client, std::string query, std::optional<std::string> room_id) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  co_return co_await features::search_messages(**sdk, std::move(query), std::move(room_id));
}

}  // namespace halvorsine::rpc
