#pragma once

#include <memory>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::records {
class JsonWriter;
}

namespace halvorsine::rpc {

// Writes a live object as {"$class":…,"$handle":…,"props":{…}}, registering it under a new
// handle in the current call context's hub. Throws `WriteError` outside a call.
void write_object_form(records::JsonWriter& writer, const std::shared_ptr<RpcObject>& object);

}  // namespace halvorsine::rpc
