#pragma once

// The tree of the user's spaces as the local store holds it: one node per joined room with its
// ordered child links and the parent it declares canonical. No request is sent.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "core/records/space_graph.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::spaces {

// One room's node from its `m.space.parent` events (parsed) and `m.space.child` events (JSON
// texts), both in store order. Children without a usable via list or state key are left out;
// the rest are in child order.
records::SpaceNode space_node(std::string room_id, const std::vector<nlohmann::json>& parents,
                              const std::vector<std::string>& child_events);

// Every joined room of the store, in its room order. A room whose state cannot be read is
// listed without links. Blocking.
std::vector<records::SpaceNode> space_graph(sdk::rooms::RoomStore& store);

}  // namespace halvorsine::spaces
