#pragma once

// The signed-in user's avatar: uploaded and set, or removed.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

// Uploads the image and makes it the avatar; answers its content URI. A type text that is not
// a MIME type is sent as "image/png". An upload whose setting fails stays on the server.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> set_own_avatar(
    sdk::client::Client& client, std::vector<std::uint8_t> image, const std::string& mime_type);

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> remove_own_avatar(
    const sdk::client::Client& client);

}  // namespace halvorsine::profile
