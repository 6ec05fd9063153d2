#include "core/rpc/call_context.hpp"

#include "core/rpc/write_error.hpp"

namespace halvorsine::rpc {
namespace {

thread_local CallContext* t_context = nullptr;

}  // namespace

CallContext* current_call_context() { return t_context; }

CallContextScope::CallContextScope(CallContext& context) : previous_(t_context) {
  t_context = &context;
}

CallContextScope::~CallContextScope() { t_context = previous_; }

std::size_t push_blob(Blob bytes) {
  CallContext* context = current_call_context();
  if (context == nullptr) throw WriteError("bytes outside a call");
  context->outgoing.push_back(std::move(bytes));
  return context->outgoing.size() - 1;
}

}  // namespace halvorsine::rpc
