/*
 * Holds the current page channel and sends it each event as text, with one mutex covering both the
 * swap and the send.
 */
#include "apps/desktop/rpc/event_channel_slot.hpp"

#include <utility>

namespace halvorsine::desktop {

void EventChannelSlot::install(std::shared_ptr<ShellChannel> channel) {
  std::shared_ptr<ShellChannel> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(channel_, std::move(channel));
  }
  // The previous channel is released outside the lock.
}

void EventChannelSlot::forward_core_event(std::uint64_t listener, std::string json_text) {
  std::lock_guard lock(mutex_);
  if (!channel_)
    return;
  std::string message = std::to_string(listener);
  // The extra 1 is for the colon, so the appends need no further allocation.
  message.reserve(message.size() + 1 + json_text.size());
  message += ':';
  message += json_text;
  channel_->send(std::move(message));
}

}  // namespace halvorsine::desktop
