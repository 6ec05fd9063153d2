/*
 * Supplies the defaults for objects without properties or background work: an empty JSON object
 * and a stop that completes at once.
 */
#include "core/rpc/rpc_object.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::rpc {

records::JsonValue RpcObject::props() const {
  return records::JsonValue::object();
}

boost::asio::awaitable<void> RpcObject::stop_after_reset() {
  co_return;
}

}  // namespace halvorsine::rpc
