#pragma once

#include <memory>
#include <mutex>

#include "sdk/room_list/room_list_service.hpp"
#include "sdk/spaces/space_service.hpp"

namespace halvorsine::client {

// Where a client keeps its room-list service and its space service: each empty until its first
// use, then the same service for the life of the client. Two first uses at once may each build
// one; `keep_*` keeps the one stored first and answers it to both.
struct RoomServicesSlot {
  std::mutex lock;
  std::shared_ptr<sdk::room_list::RoomListService> rooms;
  std::shared_ptr<sdk::spaces::SpaceService> spaces;

  template <class Service>
  std::shared_ptr<Service> get(std::shared_ptr<Service> RoomServicesSlot::*member) {
    std::lock_guard guard(lock);
    return this->*member;
  }
  template <class Service>
  std::shared_ptr<Service> keep(std::shared_ptr<Service> RoomServicesSlot::*member,
                                std::shared_ptr<Service> built) {
    std::lock_guard guard(lock);
    auto& held = this->*member;
    if (!held)
      held = std::move(built);
    return held;
  }
};

}  // namespace halvorsine::client
