#pragma once

#include <optional>
#include <string>

#include "sdk/rooms/membership.hpp"

namespace halvorsine::sdk::rooms {

// A member of a room as its `m.room.member` state event tells. With lazy-loaded members the
// store holds the members the server sent so far, not necessarily all of them.
struct RoomMember {
  std::string user_id;
  Membership membership = Membership::leave;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  friend bool operator==(const RoomMember&, const RoomMember&) = default;
};

}  // namespace halvorsine::sdk::rooms
