#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace halvorsine::desktop {

// The pending deep-link route and the pending room address of an activated notification,
// each behind its own lock. A new value replaces one that was never taken.
class Pending {
 public:
  void store_link(std::string route) { store(link_mutex_, link_, std::move(route)); }
  std::optional<std::string> take_link() { return take(link_mutex_, link_); }
  void store_room(std::string address) { store(room_mutex_, room_, std::move(address)); }
  std::optional<std::string> take_room() { return take(room_mutex_, room_); }

 private:
  static void store(std::mutex& mutex, std::optional<std::string>& slot, std::string value) {
    std::lock_guard lock(mutex);
    slot = std::move(value);
  }
  static std::optional<std::string> take(std::mutex& mutex, std::optional<std::string>& slot) {
    std::lock_guard lock(mutex);
    return std::exchange(slot, std::nullopt);
  }

  std::mutex link_mutex_;
  std::optional<std::string> link_;
  std::mutex room_mutex_;
  std::optional<std::string> room_;
};

}  // namespace halvorsine::desktop
