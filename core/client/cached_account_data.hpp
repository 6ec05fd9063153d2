#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

// The content of the global account-data event of `type` as the local store holds it, without a
// request; none when the store holds no such event. A store failure is converted like every
// failure of the client; a stored event that is not JSON fails with `sdk` and the parser's text.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>>
cached_account_data(std::shared_ptr<sdk::client::Client> client, std::string type);

}  // namespace halvorsine::client
