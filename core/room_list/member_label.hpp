#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/rooms/room_member.hpp"

namespace halvorsine::room_list {

// The member's name: its display name, else the localpart of its user id. When another joined
// or invited member of `members` shows the same display name, the user id follows in
// parentheses ("Anna (@anna:example.org)").
std::string member_display_label(const sdk::rooms::RoomMember& member,
                                 const std::vector<sdk::rooms::RoomMember>& members);

// The string at a JSON Pointer ("" is the whole value, anything else starts with "/"); none
// when the pointer does not resolve or names no string.
std::optional<std::string> json_pointer_str(const nlohmann::json& value, std::string_view pointer);

// The member with `user_id` among `members`; none when it is not stored.
const sdk::rooms::RoomMember* find_member(const std::vector<sdk::rooms::RoomMember>& members,
                                          std::string_view user_id);

}  // namespace halvorsine::room_list
