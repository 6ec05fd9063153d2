#pragma once

// The bodies of the `HalvorClient` methods that bring rooms into being or find them: creating
// rooms and spaces, starting direct chats, resolving aliases and paging the public directory.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/records/create_room_options.hpp"
#include "core/records/public_rooms.hpp"
#include "core/records/resolved_alias.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_create_room(
    std::shared_ptr<HalvorClient> client, records::CreateRoomOptions options);
boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_start_dm(
    std::shared_ptr<HalvorClient> client, std::string user_id);
boost::asio::awaitable<Expected<records::ResolvedAlias, CoreError>> rpc_client_resolve_alias(
    std::shared_ptr<HalvorClient> client, std::string alias);
boost::asio::awaitable<Expected<records::PublicRoomsPage, CoreError>> rpc_client_public_rooms_page(
    std::shared_ptr<HalvorClient> client, std::string search, std::optional<std::string> server,
    std::optional<std::string> kind, std::uint32_t limit, std::optional<std::string> since);

}  // namespace halvorsine::rpc
