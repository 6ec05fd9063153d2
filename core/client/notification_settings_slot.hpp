#pragma once

#include <memory>
#include <mutex>

namespace halvorsine::notifications {
class NotificationSettings;
}

namespace halvorsine::client {

// Where a client keeps its push-rule handle: empty until the first use, then replaced (never
// emptied) by every refresh. The lock is held only to look at, store or replace the handle.
struct NotificationSettingsSlot {
  std::mutex lock;
  std::shared_ptr<notifications::NotificationSettings> handle;
};

}  // namespace halvorsine::client
