/*
 * Filters, sorts and cuts the service's snapshot into the wanted view, then publishes it through
 * the observable vector. A new filter replaces the content in one reset, while a refresh edits the
 * old content towards the new inside one batch. Both hold the mutex from selection to publishing,
 * so an older selection cannot overwrite a newer one.
 */
#include "sdk/room_list/dynamic_room_list.hpp"

#include <algorithm>
#include <set>

#include "sdk/room_list/recency_order.hpp"
#include "sdk/room_list/room_list_service.hpp"

namespace halvorsine::sdk::room_list {
namespace {

// Edits `editor` into `wanted` one change at a time: rooms that left the view are removed, then
// each position is set, moved into place or inserted.
void edit_towards(VectorEditor<RoomListItem>& editor, const std::vector<RoomListItem>& wanted) {
  std::set<std::string_view> kept;
  for (const auto& item : wanted)
    kept.insert(item.room_id());
  // Going from the back keeps the indexes still to be visited valid after a removal.
  for (std::size_t i = editor.size(); i-- > 0;) {
    if (!kept.contains(editor.items()[i].room_id()))
      editor.remove(i);
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& current = editor.items();
    if (i < current.size() && current[i].room_id() == wanted[i].room_id()) {
      if (!(current[i] == wanted[i]))
        editor.set(i, wanted[i]);
      continue;
    }
    // Positions before `i` already match. From [A, B, C] to [C, A, B], C is removed at 2 and
    // inserted at 0, after which A and B stand in place.
    const auto found = std::find_if(
        current.begin() + static_cast<std::ptrdiff_t>(std::min(i, current.size())), current.end(),
        [&](const RoomListItem& item) { return item.room_id() == wanted[i].room_id(); });
    if (found != current.end())
      editor.remove(static_cast<std::size_t>(found - current.begin()));
    editor.insert(i, wanted[i]);
  }
  editor.truncate(wanted.size());
}

}  // namespace

DynamicRoomList::DynamicRoomList(std::shared_ptr<RoomListService> service, std::size_t page_size)
    : service_(std::move(service)), page_size_(page_size) {}

std::vector<RoomListItem> DynamicRoomList::select() const {
  std::vector<RoomListItem> chosen;
  if (!filter_)
    return chosen;
  const auto rooms = service_->snapshot();
  for (const auto& [room_id, item] : *rooms) {
    if ((*filter_)(item))
      chosen.push_back(item);
  }
  // Sorting must come before the cut, or the page would keep arbitrary rooms.
  std::sort(chosen.begin(), chosen.end(), recency_before);
  if (chosen.size() > page_size_)
    chosen.resize(page_size_);
  return chosen;
}

void DynamicRoomList::set_filter(RoomListFilter filter) {
  std::lock_guard lock(mutex_);
  filter_ = std::move(filter);
  items_.reset(select());
}

void DynamicRoomList::refresh() {
  std::lock_guard lock(mutex_);
  if (!filter_)
    return;
  auto wanted = select();
  items_.batch([&](VectorEditor<RoomListItem>& editor) { edit_towards(editor, wanted); });
}

}  // namespace halvorsine::sdk::room_list
