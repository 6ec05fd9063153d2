#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

namespace halvorsine::notifications {

// The ids a notification stream announced last, oldest first, at most `kCapacity`: an id among
// them is not announced again.
class AnnouncedIds {
 public:
  static constexpr std::size_t kCapacity = 500;

  // Remembers `event_id` and answers true, or answers false when it is remembered already.
  bool remember(const std::string& event_id) {
    if (std::find(ids_.begin(), ids_.end(), event_id) != ids_.end())
      return false;
    if (ids_.size() == kCapacity)
      ids_.pop_front();
    ids_.push_back(event_id);
    return true;
  }

 private:
  std::deque<std::string> ids_;
};

}  // namespace halvorsine::notifications
