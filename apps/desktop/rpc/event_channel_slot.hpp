#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "apps/desktop/rpc/shell_channel.hpp"

namespace halvorsine::desktop {

// The one place where the core's events go: the channel of the page that connected last, or
// none. Its mutex is held for the formatting and sending of one event and for a swap, so a
// swap waits for a send in progress and every event goes whole to one channel.
class EventChannelSlot {
 public:
  void install(std::shared_ptr<ShellChannel> channel);
  // Sends "<listener>:<json>" on the installed channel; dropped when there is none. A failed
  // send is ignored.
  void forward_core_event(std::uint64_t listener, std::string json_text);

 private:
  std::mutex mutex_;
  std::shared_ptr<ShellChannel> channel_;
};

}  // namespace halvorsine::desktop
