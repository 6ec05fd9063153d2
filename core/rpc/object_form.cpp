/*
 * Builds the form that stands for a live object on the wire, registering the object first because
 * the form contains its handle.
 */
#include "core/rpc/object_form.hpp"

#include <nlohmann/json.hpp>

#include "core/records/json_writer.hpp"
#include "core/rpc/call_context.hpp"
#include "core/rpc/write_error.hpp"

namespace halvorsine::rpc {

void serialize_object_handle(records::JsonWriter& writer,
                             const std::shared_ptr<RpcObject>& object) {
  const std::optional<Handle> handle = register_handle(object);
  // The writer has not been touched yet, so a failure here leaves no partial output.
  if (!handle)
    throw WriteError("handle outside a call");
  records::JsonValue form = records::JsonValue::object();
  form["$class"] = std::string(object->rpc_class());
  form["$handle"] = *handle;
  form["props"] = object->props();
  writer.json(form);
}

}  // namespace halvorsine::rpc
