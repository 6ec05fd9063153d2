#pragma once

#include <cstdint>
#include <string>

namespace halvorsine::rpc {

using ListenerId = std::uint64_t;

// The hub's one receiver of events. Called from any thread, by several at once; never fails.
// The shell's sink forwards "<id>:<json>" to the page's current event channel.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void send(ListenerId listener, std::string json_text) = 0;
};

}  // namespace halvorsine::rpc
