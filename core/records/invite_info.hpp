#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// Who invited the user to a room, and when.
struct InviteInfo {
  std::string inviter_id{};
  std::optional<std::string> inviter_name{};
  std::optional<std::string> inviter_avatar{};
  std::optional<std::uint64_t> timestamp{};
};

void write_json(JsonWriter& writer, const InviteInfo& invite);

}  // namespace halvorsine::records
