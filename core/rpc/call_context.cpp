/*
 * Keeps a per-thread pointer to the context of the current call and lets decoding and encoding
 * steps reach attachments and the hub through it. `CallContextScope` sets and restores the
 * pointer; the other functions read it and give nothing when it is null.
 */
#include "core/rpc/call_context.hpp"

namespace halvorsine::rpc {
namespace {

// Not owned. A coroutine resumed on another thread would find that thread's slot instead.
thread_local CallContext* t_context = nullptr;

}  // namespace

CallContext* current_call_context() {
  return t_context;
}

CallContextScope::CallContextScope(CallContext& context) : previous_(t_context) {
  t_context = &context;
}

CallContextScope::~CallContextScope() {
  t_context = previous_;
}

std::optional<Blob> take_blob(std::uint64_t index) {
  CallContext* context = current_call_context();
  if (context == nullptr || index >= context->incoming.size())
    return std::nullopt;
  std::optional<Blob>& slot = context->incoming[index];
  std::optional<Blob> taken = std::move(slot);
  // A moved-from optional still holds a value, so without the reset a second take would yield a
  // hollow blob instead of nothing.
  slot.reset();
  return taken;
}

std::optional<std::size_t> push_blob(const Blob& bytes) {
  CallContext* context = current_call_context();
  if (context == nullptr)
    return std::nullopt;
  context->outgoing.push_back(bytes);
  return context->outgoing.size() - 1;
}

std::shared_ptr<RpcHub> current_hub() {
  CallContext* context = current_call_context();
  return context == nullptr ? nullptr : context->hub;
}

std::optional<Handle> register_handle(std::shared_ptr<RpcObject> object) {
  CallContext* context = current_call_context();
  if (context == nullptr)
    return std::nullopt;
  return context->hub->register_object(std::move(object), context->epoch);
}

}  // namespace halvorsine::rpc
