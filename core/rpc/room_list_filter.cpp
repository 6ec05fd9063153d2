#include "core/rpc/room_list_filter.hpp"

#include <nlohmann/json.hpp>


namespace halvorsine::rpc {

CallOutcome answer_set_filter(RpcRequest& request) {
  auto hub = request.hub;
  const auto args = std::move(request.args);
  request.blobs.clear();
  if (args.empty() || !args[0].is_number_unsigned()) {
    return RpcError::sdk("invalid argument 1: invalid type: expected u64");
  }
  // No room list can run yet, so no id has one to filter.
  return RpcError::sdk("this room list was cancelled");
}

}  // namespace halvorsine::rpc
