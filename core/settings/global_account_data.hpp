#pragma once

// The account's global account data as the homeserver holds it: read, written and listed. The
// core never interprets a type or a content here.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::settings {

// The content of the account's document of `type`, asked of the homeserver (not the store);
// none when the server has none.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>>
read_global_account_data(const sdk::client::Client& client, std::string type);

// Replaces the document of `type` with `content`, sent unchanged: the server judges it.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> write_global_account_data(
    const sdk::client::Client& client, std::string type, records::JsonValue content);

// The types of the account's global account data, in ascending byte order without repeats,
// from one initial sync of no rooms and no presence, outside the running sync.
boost::asio::awaitable<Expected<std::vector<std::string>, rpc::CoreError>> account_data_types(
    const sdk::client::Client& client);

}  // namespace halvorsine::settings
