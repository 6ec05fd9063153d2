#pragma once

// The space-hierarchy endpoint of the client-server API.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_id.hpp"

namespace halvorsine::sdk::spaces {

struct HierarchyPageRequest {
  std::optional<std::string> from;  // left out of the query when absent
  std::uint32_t limit = 100;
  std::uint32_t max_depth = 1;
  bool suggested_only = false;
};

// One page: the room entries as the server wrote them, and the token of the next page. Users
// of the entries include the JSON library in full.
struct HierarchyPage {
  std::vector<nlohmann::json> rooms;
  std::optional<std::string> next_batch;
};

// GET /_matrix/client/v1/rooms/{roomId}/hierarchy. An answer without a `rooms` array is
// malformed; entries that are not objects are dropped.
boost::asio::awaitable<Expected<HierarchyPage, Error>> fetch_hierarchy_page(
    const api::ApiClient& api, ids::RoomId space_id, HierarchyPageRequest request);

}  // namespace halvorsine::sdk::spaces
