/*
 * Builds one node per joined room from the parent and child events in the local store. The walk
 * over the store gathers each room's events and hands them to a function that works on plain data
 * alone. Parent events are parsed here, while child events stay JSON text for the SDK to read and
 * put in order.
 */
#include "core/spaces/space_graph.hpp"

#include <nlohmann/json.hpp>

#include "core/room_list/space_streams.hpp"
#include "core/rooms/collection_steps.hpp"
#include "sdk/spaces/space_child_link.hpp"

namespace halvorsine::spaces {
namespace {

using nlohmann::json;

// The room's stored events of one type; none when the store cannot read them.
std::vector<sdk::rooms::StateEntry> stored_events(sdk::rooms::RoomStore& store,
                                                  const std::string& room_id, const char* type) {
  auto events = store.state_events(room_id, type);
  return events ? std::move(*events) : std::vector<sdk::rooms::StateEntry>{};
}

}  // namespace

records::SpaceNode space_node(std::string room_id, const std::vector<json>& parents,
                              const std::vector<std::string>& child_events) {
  records::SpaceNode node;
  node.space_id = std::move(room_id);
  // The search is over once a canonical event is found: if its state key is missing or not a
  // string, the node names no parent.
  if (const auto canonical = rooms::first_canonical_parent(parents)) {
    const auto state_key = canonical->find("state_key");
    if (state_key != canonical->end() && state_key->is_string())
      node.canonical_parent = state_key->get<std::string>();
  }
  for (const auto& link : sdk::spaces::ordered_child_links(child_events))
    node.children.push_back(room_list::space_link_record(link));
  return node;
}

std::vector<records::SpaceNode> space_graph(sdk::rooms::RoomStore& store) {
  std::vector<records::SpaceNode> nodes;
  for (const auto& info : store.rooms()) {
    if (info.membership != sdk::rooms::Membership::join)
      continue;
    std::vector<json> parents;
    for (const auto& entry : stored_events(store, info.room_id, "m.space.parent")) {
      // With exceptions off, broken text gives a discarded value. Only that event is dropped, and
      // the others keep their order, which decides between several canonical parents.
      auto event = json::parse(entry.event_json, nullptr, false);
      if (!event.is_discarded())
        parents.push_back(std::move(event));
    }
    std::vector<std::string> children;
    for (auto& entry : stored_events(store, info.room_id, "m.space.child"))
      children.push_back(std::move(entry.event_json));
    nodes.push_back(space_node(info.room_id, parents, children));
  }
  return nodes;
}

}  // namespace halvorsine::spaces
