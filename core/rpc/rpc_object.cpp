#include "core/rpc/rpc_object.hpp"

#include "core/records/json_writer.hpp"

namespace halvorsine::rpc {

void RpcObject::write_props(records::JsonWriter& writer) const {
  writer.begin_object();
  writer.end_object();
}

boost::asio::awaitable<void> RpcObject::stop_after_reset() { co_return; }

}  // namespace halvorsine::rpc
