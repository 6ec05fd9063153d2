#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "apps/desktop/lib/store_holders.hpp"
#include "apps/desktop/rpc/event_channel_slot.hpp"
#include "core/rpc/core_runtime.hpp"

namespace halvorsine::desktop {

// The shell's managed state for the core: the runtime with its hub, and the event-channel
// slot that the hub's sink forwards every event into.
class Core : public StoreHolders {
 public:
  explicit Core(unsigned threads);
  ~Core() override;

  // A page (re)loaded: the core forgets what the previous page held, then `events` replaces
  // the previous channel. Events emitted in between still go to the previous one.
  void connect(std::shared_ptr<ShellChannel> events);
  // Runs one call frame; `done` is called once, on a core thread.
  void call(std::vector<std::uint8_t> frame, std::function<void(rpc::CallAnswer)> done);
  void release(std::uint64_t handle);
  void cancel(std::uint64_t listener);
  // The core's asynchronous runtime, which the shell's own asynchronous commands also use.
  boost::asio::any_io_executor executor() const { return runtime_->executor(); }

  // Shuts down the clients that use the store `name` (their sync ends with it) and waits for
  // the store to close; false when it is still open after that.
  bool release_store(std::string_view name) override;

 private:
  std::shared_ptr<EventChannelSlot> events_;
  std::unique_ptr<rpc::CoreRuntime> runtime_;
};

}  // namespace halvorsine::desktop
