#pragma once

// One search of a public room directory or of the user directory: the first page of results,
// without paging tokens or totals.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/public_rooms.hpp"
#include "core/records/user_result.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/room_actions/directory_requests.hpp"

namespace halvorsine::rooms {

inline constexpr std::uint32_t kPublicRoomsLimit = 30;
inline constexpr std::uint32_t kUserSearchLimit = 20;

// The search term for a query: none when it is empty or only white space, else the query as
// given (not trimmed).
std::optional<std::string> public_rooms_search_term(const std::string& query);

// A directory entry as the page shows it; an entry without a join rule is public.
records::PublicRoom public_room_record(sdk::room_actions::PublicRoomsChunk chunk);

// Searches the directory of `server` (the homeserver's own when none); a server that is not a
// server name is `invalidId` and nothing is sent.
boost::asio::awaitable<Expected<std::vector<records::PublicRoom>, rpc::CoreError>>
search_public_rooms(std::shared_ptr<sdk::client::Client> client, std::string query,
                    std::optional<std::string> server, std::optional<std::uint32_t> limit);

// The query goes out as given, even when blank.
boost::asio::awaitable<Expected<std::vector<records::UserResult>, rpc::CoreError>> search_users(
    std::shared_ptr<sdk::client::Client> client, std::string query,
    std::optional<std::uint32_t> limit);

}  // namespace halvorsine::rooms
