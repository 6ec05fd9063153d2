#pragma once

// A space's rooms and sub-spaces as the homeserver's hierarchy lists them, enriched with what
// the local store knows of each (membership, a name when the server gives none).

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/space_hierarchy.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_info.hpp"

namespace halvorsine::spaces {

// The walk asks for pages of this size, one level deep, at most this many times.
inline constexpr std::uint32_t kHierarchyPageSize = 100;
inline constexpr std::size_t kHierarchyMaxRequests = 50;

// How a child is linked from the spaces of the response: the last non-empty via list seen and
// whether any parent marks it suggested.
struct ChildLink {
  std::vector<std::string> via;
  bool suggested = false;
};
using ChildLinkTable = std::unordered_map<std::string, ChildLink>;

// The links of every `children_state` event of the collected entries, in order. Events that
// are not objects with a string state key are skipped.
ChildLinkTable child_link_table(const std::vector<nlohmann::json>& rooms);

// What the store knows: a room (none for one it does not hold), and the signed-in user, whom
// a name made of members leaves out.
struct LocalRooms {
  std::function<std::optional<sdk::rooms::RoomInfo>(const std::string&)> find;
  std::string own_user_id;
};

// The records of the collected entries, each room once (its first arrival): the space's own
// entry as `space`, the others as `children`. Entries without a string `room_id` are skipped.
records::SpaceHierarchy hierarchy_records(const std::string& space_id,
                                          const std::vector<nlohmann::json>& rooms,
                                          const LocalRooms& local, bool complete);

// Walks the hierarchy of `space_id` page by page. A failure before any room arrived fails the
// call; a later one ends the walk with what arrived and `complete` false, and so does reaching
// the request cap while the server still offers a page.
boost::asio::awaitable<Expected<records::SpaceHierarchy, rpc::CoreError>> load_space_children(
    std::shared_ptr<sdk::client::Client> client, std::string space_id);

}  // namespace halvorsine::spaces
