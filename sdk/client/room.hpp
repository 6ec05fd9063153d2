#pragma once

#include "sdk/ids/room_id.hpp"

namespace halvorsine::sdk::client {

// A room that the client knows, in any membership. Rooms are known from what sync stores.
class Room {
 public:
  explicit Room(ids::RoomId id) : id_(std::move(id)) {}
  const ids::RoomId& room_id() const { return id_; }

 private:
  ids::RoomId id_;
};

}  // namespace halvorsine::sdk::client
