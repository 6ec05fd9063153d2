#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "sdk/observable/observable_vector.hpp"
#include "sdk/room_list/room_filters.hpp"
#include "sdk/room_list/room_list_item.hpp"

namespace halvorsine::sdk::room_list {

class RoomListService;

// One view of the room list: the rooms that pass its filter, in recency order, cut to its page
// size. Until a filter is set it shows nothing. Setting a filter resets the view to the newly
// filtered rooms; later changes of the rooms arrive as the smallest diffs this view can tell
// (a moved room is a remove and an insert). Thread-safe.
class DynamicRoomList : public std::enable_shared_from_this<DynamicRoomList> {
 public:
  DynamicRoomList(std::shared_ptr<RoomListService> service, std::size_t page_size);
  DynamicRoomList(const DynamicRoomList&) = delete;
  DynamicRoomList& operator=(const DynamicRoomList&) = delete;

  // The view's changes: first a reset to what it shows now, then every change.
  VectorSubscriber<RoomListItem> subscribe() { return items_.subscribe(); }
  std::vector<RoomListItem> items() const { return items_.get(); }

  // Installs `filter` and resets the view to the rooms that pass it.
  void set_filter(RoomListFilter filter);

  // Called by the service after the rooms changed.
  void refresh();

 private:
  std::vector<RoomListItem> select() const;

  const std::shared_ptr<RoomListService> service_;
  const std::size_t page_size_;
  mutable std::mutex mutex_;  // guards the filter, and keeps one update at a time
  std::optional<RoomListFilter> filter_;
  ObservableVector<RoomListItem> items_;
};

}  // namespace halvorsine::sdk::room_list
