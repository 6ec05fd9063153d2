#pragma once

// The signed-in user's display name.

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

// Sets the name without the white space around it; a name that is only white space removes the
// display name.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_own_display_name(
    const sdk::client::Client& client, const std::string& name);

}  // namespace halvorsine::profile
