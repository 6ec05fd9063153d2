#pragma once

// The bodies of the profile, presence, own-avatar and banner methods of `HalvorClient`.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/records/user_profile.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<records::UserProfile, CoreError>> rpc_client_user_profile(
    std::shared_ptr<HalvorClient> client, std::string user_id);
boost::asio::awaitable<Expected<records::UserProfile, CoreError>> rpc_client_own_profile(
    std::shared_ptr<HalvorClient> client);

// Null rather than an error whenever the presence cannot be read.
boost::asio::awaitable<Expected<std::optional<records::PresenceInfo>, CoreError>>
rpc_client_presence(std::shared_ptr<HalvorClient> client, std::string user_id);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_set_presence(
    std::shared_ptr<HalvorClient> client, records::Presence state,
    std::optional<std::string> status_msg);
// Sets the own presence to online as its probe; false on any failure.
boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_presence_supported(
    std::shared_ptr<HalvorClient> client);

boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_set_avatar(
    std::shared_ptr<HalvorClient> client, Blob data, std::string mime_type);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_remove_avatar(
    std::shared_ptr<HalvorClient> client);

// A name that is blank once trimmed removes the display name.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_set_display_name(
    std::shared_ptr<HalvorClient> client, std::string name);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_set_custom_status(
    std::shared_ptr<HalvorClient> client, std::string text, std::optional<double> expires_at,
    records::Presence presence);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_clear_custom_status(
    std::shared_ptr<HalvorClient> client, records::Presence presence);

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_ignore_user(
    std::shared_ptr<HalvorClient> client, std::string user_id);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_unignore_user(
    std::shared_ptr<HalvorClient> client, std::string user_id);

boost::asio::awaitable<Expected<std::optional<std::string>, CoreError>> rpc_client_banner(
    std::shared_ptr<HalvorClient> client, std::string user_id);
// No image removes the banner.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_set_banner(
    std::shared_ptr<HalvorClient> client, std::optional<Blob> data,
    std::optional<std::string> mime_type);

}  // namespace halvorsine::rpc
