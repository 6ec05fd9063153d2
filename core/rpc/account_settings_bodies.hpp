#pragma once

// The bodies of the `HalvorClient` methods over the signed-in account itself: profile fields,
// global account data and message search.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/search_hit.hpp"
#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_can_set_profile_field(
    std::shared_ptr<HalvorClient> client, std::string field);
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, CoreError>>
rpc_client_profile_field(std::shared_ptr<HalvorClient> client, std::string user_id,
                         std::string field);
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

boost::asio::awaitable<Expected<std::vector<records::SearchHit>, CoreError>>
rpc_client_search_messages(std::shared_ptr<HalvorClient> client, std::string query,
                           std::optional<std::string> room_id);

}  // namespace halvorsine::rpc
