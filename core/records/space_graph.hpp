#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One child link of a space.
struct SpaceLink {
  std::string room_id{};
  // The link's order text, written as the text itself.
  std::optional<std::string> order{};
  bool suggested = false;
  // The link event's `origin_server_ts`, 0 when it carries none.
  std::uint64_t timestamp = 0;
  std::vector<std::string> via{};
};

// One joined room in the space graph, with its child links (none for an ordinary room).
struct SpaceNode {
  std::string space_id{};
  std::vector<SpaceLink> children{};
  // The parent space the room declares canonical.
  std::optional<std::string> canonical_parent{};
};

void write_json(JsonWriter& writer, const SpaceLink& link);
void write_json(JsonWriter& writer, const SpaceNode& node);

}  // namespace halvorsine::records
