#pragma once

#include <memory>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::records {
class JsonWriter;
}

namespace halvorsine::rpc {

// Writes a live object in its object form, {"$class":…,"$handle":…,"props":{…}}, registering
// it under a new handle in the current call context's hub: every write registers afresh, so
// one object written twice gets two handles. The props are a JSON object and come out with
// their keys in ascending order. Throws `WriteError` ("handle outside a call") outside a call,
// registering nothing.
void serialize_object_handle(records::JsonWriter& writer, const std::shared_ptr<RpcObject>& object);

}  // namespace halvorsine::rpc
