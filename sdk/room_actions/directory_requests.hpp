#pragma once

// Directory endpoints of the client-server API: the public room directory and the user
// directory.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_alias.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/server_name.hpp"

namespace halvorsine::sdk::room_actions {

// One search of a public room directory, over the Matrix rooms of the directory's server only
// (no bridged networks).
struct PublicRoomsRequest {
  std::optional<ids::ServerName> server;  // none: the homeserver's own directory
  std::uint32_t limit = 0;
  std::optional<std::string> since;
  std::optional<std::string> search_term;
  // The room types to list (none in the list: rooms without a type); none: every type.
  std::optional<std::vector<std::optional<std::string>>> room_types;
};

// One entry of the directory, as the server gave it.
struct PublicRoomsChunk {
  std::string room_id;
  std::optional<std::string> canonical_alias;
  std::optional<std::string> name;
  std::optional<std::string> topic;
  std::optional<std::string> avatar_url;
  std::uint64_t joined_members = 0;
  std::optional<std::string> room_type;
  std::optional<std::string> join_rule;
  bool world_readable = false;
  bool guest_can_join = false;
};

struct PublicRoomsAnswer {
  std::vector<PublicRoomsChunk> chunk;  // in the server's order
  std::optional<std::string> next_batch;
  std::optional<std::string> prev_batch;
  std::optional<std::uint64_t> total_room_count_estimate;
};

// POST /_matrix/client/v3/publicRooms (with `server` in the query when given). Entries without a
// room id are skipped.
boost::asio::awaitable<Expected<PublicRoomsAnswer, Error>> public_rooms_request(
    const api::ApiClient& api, PublicRoomsRequest request);

struct UserDirectoryEntry {
  std::string user_id;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
};

struct UserDirectoryAnswer {
  std::vector<UserDirectoryEntry> results;  // in the server's order
  bool limited = false;
};

// POST /_matrix/client/v3/user_directory/search. The search term is sent as given. Results
// without a user id are skipped.
boost::asio::awaitable<Expected<UserDirectoryAnswer, Error>> search_users_request(
    const api::ApiClient& api, std::string search_term, std::uint32_t limit);

// Where a room alias points: the room and the servers to join it through.
struct ResolvedAliasAnswer {
  ids::RoomId room_id;
  std::vector<ids::ServerName> servers;  // in the server's order; invalid names are skipped
};

// GET /_matrix/client/v3/directory/room/{roomAlias}.
boost::asio::awaitable<Expected<ResolvedAliasAnswer, Error>> resolve_alias_request(
    const api::ApiClient& api, const ids::RoomAlias& alias);

}  // namespace halvorsine::sdk::room_actions
