/*
 * Declares the coroutines for the signed-in account; each takes a shared client and its other
 * arguments by value and ends in an Expected, so a failure comes back as a CoreError beside the
 * result. By-value parameters matter because an awaitable starts suspended and its body runs
 * later, when references into the caller could be dead. The calls that take an optional UiaAuth
 * share one result type, so a caller can drive their authentication rounds with the same code.
 */
#pragma once

// The bodies of the `HalvorClient` methods over the signed-in account itself: profile fields,
// global account data, the operations guarded by re-authentication, e-mail addresses, links to
// the account pages and message search.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/search_hit.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/third_party_id.hpp"
#include "core/records/uia_auth.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// An Expected that holds false is itself truthy, so test for the error first and read the bool
// after.
boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_can_set_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field);
// Failure and absence are separate layers: the Expected for the error, the optional inside it for
// no value.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, CoreError>>
rpc_client_profile_field(std::shared_ptr<HalvorClient> client, std::string user_id,
                         std::string field);
// Takes no user id, unlike the read above, so a caller has no way to name another account.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_set_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field, records::SharedJson value);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_delete_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field);

// Asked of the homeserver; null when it has no document of the type.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, CoreError>>
rpc_client_account_data(std::shared_ptr<HalvorClient> client, std::string type);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_set_account_data(
    std::shared_ptr<HalvorClient> client, std::string type, records::SharedJson content);
boost::asio::awaitable<Expected<std::vector<std::string>, CoreError>> rpc_client_account_data_types(
    std::shared_ptr<HalvorClient> client);

using UiaOutcomeTask = boost::asio::awaitable<Expected<records::UiaOutcome, CoreError>>;

// In Matrix user-interactive authentication a request goes out without auth, is answered with the
// stages and a session, and is then repeated with auth. An absent auth is therefore normal input,
// and the repeat has to pass the new password again.
UiaOutcomeTask rpc_client_change_password_with_auth(std::shared_ptr<HalvorClient> client,
                                                    std::string new_password,
                                                    std::optional<records::UiaAuth> auth);
UiaOutcomeTask rpc_client_deactivate_account_with_auth(std::shared_ptr<HalvorClient> client,
                                                       bool erase,
                                                       std::optional<records::UiaAuth> auth);
UiaOutcomeTask rpc_client_delete_devices_with_auth(std::shared_ptr<HalvorClient> client,
                                                   std::vector<std::string> device_ids,
                                                   std::optional<records::UiaAuth> auth);

boost::asio::awaitable<Expected<std::vector<records::ThirdPartyId>, CoreError>>
rpc_client_email_addresses(std::shared_ptr<HalvorClient> client);
// By the Matrix protocol, a repeat with the same secret, address and send_attempt sends no second
// mail; raise send_attempt to get another.
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_request_email_token(
    std::shared_ptr<HalvorClient> client, std::string address, std::string client_secret,
    std::uint32_t send_attempt);
// client_secret and sid are neighbouring strings, so swapping them still compiles.
UiaOutcomeTask rpc_client_add_email_with_auth(std::shared_ptr<HalvorClient> client,
                                              std::string client_secret, std::string sid,
                                              std::optional<std::string> code,
                                              std::optional<records::UiaAuth> auth);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_remove_email(
    std::shared_ptr<HalvorClient> client, std::string address);

// Null, never an error, when the server publishes no address.
boost::asio::awaitable<Expected<std::optional<std::string>, CoreError>>
rpc_client_account_management_url(std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<Expected<std::optional<std::string>, CoreError>>
rpc_client_device_management_url(std::shared_ptr<HalvorClient> client, std::string device_id);
boost::asio::awaitable<Expected<std::optional<std::string>, CoreError>>
rpc_client_well_known_homeserver_url(std::shared_ptr<HalvorClient> client);

// The result has no optional layer, so a search without hits can show only as an empty vector.
boost::asio::awaitable<Expected<std::vector<records::SearchHit>, CoreError>>
rpc_client_search_messages(std::shared_ptr<HalvorClient> client, std::string query,
                           std::optional<std::string> room_id);

}  // namespace halvorsine::rpc
