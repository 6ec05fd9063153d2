#include "core/rpc/object_form.hpp"

#include "core/records/json_writer.hpp"
#include "core/rpc/call_context.hpp"
#include "core/rpc/write_error.hpp"

namespace halvorsine::rpc {

void write_object_form(records::JsonWriter& writer, const std::shared_ptr<RpcObject>& object) {
  CallContext* context = current_call_context();
  if (context == nullptr) throw WriteError("object outside a call");
  const Handle handle = context->hub->register_object(object, context->epoch);
  writer.begin_object();
  writer.key("$class");
  writer.string(object->rpc_class());
  writer.key("$handle");
  writer.number(static_cast<std::uint64_t>(handle));
  writer.key("props");
  object->write_props(writer);
  writer.end_object();
}

}  // namespace halvorsine::rpc
