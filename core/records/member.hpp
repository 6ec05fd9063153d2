#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One member of a room.
struct Member {
  std::string user_id{};
  std::optional<std::string> display_name{};
  std::optional<std::string> avatar_url{};
  std::optional<std::int64_t> power_level{};
  // Invited and not joined.
  bool is_invite = false;
};

// One member in a given membership state.
struct MemberEntry {
  std::string user_id{};
  std::optional<std::string> display_name{};
  std::optional<std::string> avatar_url{};
  // The reason given with the membership change, a ban's reason for example.
  std::optional<std::string> reason{};
};

void write_json(JsonWriter& writer, const Member& member);
void write_json(JsonWriter& writer, const MemberEntry& entry);

}  // namespace halvorsine::records
