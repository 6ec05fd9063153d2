#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// The tombstone of a room that has been replaced.
struct Tombstone {
  std::string replacement_room{};
  // The message the tombstone carries.
  std::string body{};
};

// The settings of a room as its state gives them.
struct RoomSettings {
  std::string room_id{};
  std::optional<std::string> name{};
  std::optional<std::string> topic{};
  std::optional<std::string> avatar_url{};
  bool is_space = false;
  std::string room_version{};
  std::string join_rule{};
  // The spaces whose members may join under a restricted join rule.
  std::vector<std::string> join_allowed_spaces{};
  std::string history_visibility{};
  bool guest_access = false;
  bool encrypted = false;
  // Listed in the server's room directory.
  bool published = false;
  std::optional<std::string> canonical_alias{};
  std::vector<std::string> alt_aliases{};
  // The aliases the room has on the user's own server.
  std::vector<std::string> local_aliases{};
  std::vector<std::string> creators{};
  // Users of other servers may take part.
  bool federate = false;
  // The content of the power-levels state.
  SharedJson power_levels{};
  std::optional<Tombstone> tombstone{};
  // The room this one replaced.
  std::optional<std::string> predecessor{};
};

void write_json(JsonWriter& writer, const Tombstone& tombstone);
void write_json(JsonWriter& writer, const RoomSettings& settings);

}  // namespace halvorsine::records
