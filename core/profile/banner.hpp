#pragma once

// A user's profile banner: the content URI in the profile field "m.banner_url".

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

inline constexpr const char* kBannerField = "m.banner_url";

// The banner's content URI; none when the field is absent or not a string.
boost::asio::awaitable<Expected<std::optional<std::string>, rpc::CoreError>> fetch_banner(
    const sdk::client::Client& client, const std::string& user_id);

// Uploads the image (as "image/png" when no type is given) and sets it as the own banner; with
// no image, removes the banner.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_own_banner(
    sdk::client::Client& client, std::optional<std::vector<std::uint8_t>> image,
    const std::optional<std::string>& mime_type);

}  // namespace halvorsine::profile
