#pragma once

// Paging through a public room directory, and asking the directory where an alias points.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/records/public_rooms.hpp"
#include "core/records/resolved_alias.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/room_actions/directory_requests.hpp"

namespace halvorsine::rooms {

// One page of a directory's query. `kind` "spaces" lists spaces only, "rooms" rooms without a
// room type only; anything else (compared exactly) sets no type filter.
struct DirectoryPageQuery {
  std::string search;
  std::optional<std::string> server;  // none: the own homeserver's directory
  std::optional<std::string> kind;
  std::uint32_t limit = 0;
  std::optional<std::string> since;  // the previous page's `next`, sent unchanged
};

// The request for the query; a server that is not a server name is `invalidId`.
Expected<sdk::room_actions::PublicRoomsRequest, rpc::CoreError> directory_page_request(
    DirectoryPageQuery query);

// One page of the directory with its next-page token and total estimate; nothing is sent for
// an invalid server.
boost::asio::awaitable<Expected<records::PublicRoomsPage, rpc::CoreError>> public_rooms_page(
    std::shared_ptr<sdk::client::Client> client, DirectoryPageQuery query);

// The room and servers an alias names; a text that is no alias is `invalidId` and sends
// nothing, an alias the directory does not know is the server's `matrix` error.
boost::asio::awaitable<Expected<records::ResolvedAlias, rpc::CoreError>> resolve_alias(
    std::shared_ptr<sdk::client::Client> client, std::string alias);

}  // namespace halvorsine::rooms
