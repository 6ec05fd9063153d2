#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halvorsine::sdk::spaces {

// One child link of a space: an `m.space.child` state event.
struct SpaceChildLink {
  std::string room_id;  // the state key
  std::vector<std::string> via;
  std::optional<std::string> order;
  std::uint64_t timestamp = 0;  // the event's origin_server_ts, 0 when it has none
  bool suggested = false;
  friend bool operator==(const SpaceChildLink&, const SpaceChildLink&) = default;
};

// The link of one state event: none without a `content`, without a non-empty `via` array or
// without a string state key. Non-string elements of `via` are dropped.
std::optional<SpaceChildLink> space_child_link(const nlohmann::json& event);

// The order of a space's children: links with an `order` first, by order text byte by byte,
// then by timestamp; links without one by timestamp, then by room id. Equal keys keep their
// order (use with a stable sort).
bool child_link_before(const SpaceChildLink& a, const SpaceChildLink& b);

// The links of a space from its `m.space.child` state events (JSON texts), in child order.
// Events that do not parse or give no link are skipped.
std::vector<SpaceChildLink> ordered_child_links(const std::vector<std::string>& event_texts);

}  // namespace halvorsine::sdk::spaces
