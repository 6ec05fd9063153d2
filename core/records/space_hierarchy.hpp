#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One room or space inside a space.
struct SpaceChild {
  std::string id{};
  // The empty string when no name is known.
  std::string name{};
  std::optional<std::string> topic{};
  std::optional<std::string> avatar_url{};
  std::optional<std::string> canonical_alias{};
  std::uint64_t member_count = 0;
  bool is_space = false;
  bool joined = false;
  bool invited = false;
  bool knocked = false;
  // The server names of the space's child link.
  std::vector<std::string> via{};
  bool suggested = false;
  std::optional<std::string> join_rule{};
  bool world_readable = false;
  // The number of child links the hierarchy reports for it.
  std::uint64_t children_count = 0;
};

// A space with its children, as far as the hierarchy was read.
struct SpaceHierarchy {
  std::optional<SpaceChild> space{};
  std::vector<SpaceChild> children{};
  // The whole hierarchy was read.
  bool complete = false;
};

void write_json(JsonWriter& writer, const SpaceChild& child);
void write_json(JsonWriter& writer, const SpaceHierarchy& hierarchy);

}  // namespace halvorsine::records
