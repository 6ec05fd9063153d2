#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <optional>

#include "sdk/client/client.hpp"

namespace halvorsine::client {

// The client well-known document of the signed-in user's server (where the environment's
// discovery locator says, the standard https place otherwise), fetched afresh with a client of
// its own: the document is public and may be on another host. None when there is no user, no
// answer or no JSON.
boost::asio::awaitable<std::optional<nlohmann::json>> fetch_own_well_known(
    const sdk::client::Client& client);

}  // namespace halvorsine::client
