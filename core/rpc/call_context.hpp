#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/rpc/request.hpp"

namespace halvorsine::rpc {

// One call's attachments and hub, as readers and writers reach them through the thread's
// context slot. Three kinds are made: for decoding a call's arguments (incoming attachments
// moved out of the call), for encoding a result (its outgoing attachments become the reply's)
// and for encoding an event (its outgoing attachments are dropped: events are text only).
struct CallContext {
  // Incoming attachments; each can be taken once (a taken one is left empty).
  std::vector<std::optional<Blob>> incoming;
  std::vector<Blob> outgoing;
  std::shared_ptr<RpcHub> hub;
  // The page connection of the call; objects and listeners of an older one are not kept.
  ConnectionEpoch epoch = 0;
};

// The context in the current thread's slot, or null outside a call.
CallContext* current_call_context();

// Puts a context into the thread's slot for the lifetime of the scope: exactly one synchronous
// decoding or encoding step, which never suspends. What the slot held before (normally nothing)
// comes back when the scope ends, on success and failure alike, so an inner scope leaves an
// outer context in place. The context itself stays owned by the caller.
class CallContextScope {
 public:
  explicit CallContextScope(CallContext& context);
  ~CallContextScope();
  CallContextScope(const CallContextScope&) = delete;
  CallContextScope& operator=(const CallContextScope&) = delete;

 private:
  CallContext* previous_;
};

// The operations of the current context. Outside a call each gives nothing.

// Moves incoming attachment `index` out; nothing when the call has no such attachment, it was
// taken already, or there is no context.
std::optional<Blob> take_blob(std::uint64_t index);

// Appends a copy of the bytes to the outgoing attachments and answers their index (counting
// from 0 in the order of writing).
std::optional<std::size_t> push_blob(const Blob& bytes);

// A new reference to the context's hub.
std::shared_ptr<RpcHub> current_hub();

// Registers a live object under a new handle in the context's hub. Outside a call the
// reference is dropped and nothing is registered.
std::optional<Handle> register_handle(std::shared_ptr<RpcObject> object);

}  // namespace halvorsine::rpc
