/*
 * Wires the core runtime to the page's event channel: events go through a sink into a slot whose
 * channel can be swapped, while calls, releases and cancels pass straight to the runtime.
 */
#include "apps/desktop/rpc/core.hpp"

#include "core/client/store_release.hpp"

namespace halvorsine::desktop {

namespace {

// The hub's sink: a second reference to the slot, whose one operation is forwarding.
class ForwardingSink : public rpc::EventSink {
 public:
  explicit ForwardingSink(std::shared_ptr<EventChannelSlot> slot) : slot_(std::move(slot)) {}
  void send(rpc::ListenerId listener, std::string json_text) override {
    slot_->forward_core_event(listener, std::move(json_text));
  }

 private:
  std::shared_ptr<EventChannelSlot> slot_;
};

}  // namespace

// The slot must be declared before the runtime, because members are initialized in declaration
// order and the sink copies the slot's pointer.
Core::Core(unsigned threads)
    : events_(std::make_shared<EventChannelSlot>()),
      runtime_(
          std::make_unique<rpc::CoreRuntime>(std::make_shared<ForwardingSink>(events_), threads)) {}

Core::~Core() = default;

void Core::connect(std::shared_ptr<ShellChannel> events) {
  // Installing first would send events emitted during the runtime's connect to the new page.
  runtime_->connect();
  events_->install(std::move(events));
}

void Core::call(std::vector<std::uint8_t> frame, std::function<void(rpc::CallAnswer)> done) {
  runtime_->call(std::move(frame), std::move(done));
}

void Core::release(std::uint64_t handle) {
  runtime_->release(handle);
}

void Core::cancel(std::uint64_t listener) {
  runtime_->cancel(listener);
}

bool Core::release_store(std::string_view name) {
  return client::release_store(name);
}

}  // namespace halvorsine::desktop
