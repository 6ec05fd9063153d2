#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/rpc/request.hpp"

namespace halvorsine::rpc {

// One call's attachments and hub, as readers and writers reach them through the thread's
// context slot. The slot holds a context only for one synchronous step that never suspends.
struct CallContext {
  // Incoming attachments; each can be taken once (a taken one is left empty).
  std::vector<std::optional<Blob>> incoming;
  std::vector<Blob> outgoing;
  std::shared_ptr<RpcHub> hub;
  ConnectionEpoch epoch = 0;
};

// The context in the current thread's slot, or null outside a call.
CallContext* current_call_context();

// Puts a context into the thread's slot for the lifetime of the scope, restoring what the
// slot held before (normally nothing) when it ends, on success and failure alike.
class CallContextScope {
 public:
  explicit CallContextScope(CallContext& context);
  ~CallContextScope();
  CallContextScope(const CallContextScope&) = delete;
  CallContextScope& operator=(const CallContextScope&) = delete;

 private:
  CallContext* previous_;
};

// Adds an outgoing attachment to the current context and answers its index.
// Throws `WriteError` ("bytes outside a call") outside a context.
std::size_t push_blob(Blob bytes);

}  // namespace halvorsine::rpc
