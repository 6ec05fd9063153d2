#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {
struct ClientState;
}

// Media bytes for the page: every download is authenticated, goes through the account's
// bounded in-memory cache, and an encrypted source comes back decrypted (its hash checked).
namespace halvorsine::timeline {

using MediaBytes = std::vector<std::uint8_t>;

// A media source as message contents carry it: with `file` (an encrypted-file record, which
// wins) the whole file, decrypted; with `url` a scaled server thumbnail when both sizes are
// given, else the whole file. An object with neither is `invalidId` "media source: ...".
boost::asio::awaitable<Expected<MediaBytes, rpc::CoreError>> media_of_source(
    const client::ClientState& state, const nlohmann::json& source,
    std::optional<std::uint32_t> width, std::optional<std::uint32_t> height);

// A server thumbnail of a plain mxc URI, cropped or scaled.
boost::asio::awaitable<Expected<MediaBytes, rpc::CoreError>> media_thumbnail(
    const client::ClientState& state, const std::string& mxc_uri, std::uint32_t width,
    std::uint32_t height, bool crop);

}  // namespace halvorsine::timeline
