/*
 * Passes a new filter to a room list that is already running, by finding the sender registered
 * under its listener id. The steps run in one go without suspending, and the first one to fail
 * supplies the answer.
 */
#include "core/rpc/room_list_filter.hpp"

#include "core/rpc/arg_lists.hpp"
#include "core/rpc/objects.hpp"
#include "core/rpc/result_kinds.hpp"
#include "core/rpc/room_filter_channel.hpp"

namespace halvorsine::rpc {

Expected<Unit, CoreError> set_room_list_filter(const RpcHub& hub, ListenerId id,
                                               records::RoomFilter filter) {
  // The cast gives null both for an id without a control and for a control of another type, so one
  // test covers both. The shared pointer keeps the sender alive through the send.
  const auto sender = std::dynamic_pointer_cast<RoomFilterSender>(hub.listener_control(id));
  if (!sender)
    return unexpected(CoreError::sdk("this room list was cancelled"));
  send_room_filter(*sender, std::move(filter));
  return Unit{};
}

CallOutcome answer_set_filter(RpcRequest& request) {
  const std::shared_ptr<RpcHub> hub = request.hub;
  auto args = decode_args_set_filter(request);
  if (!args)
    return std::move(args.error());
  auto& [id, filter] = *args;
  auto sent = set_room_list_filter(*hub, id, std::move(filter));
  if (!sent)
    return rpc_error_from_core(std::move(sent.error()));
  return encode_result<UnitResult>(hub, request.epoch, NullResult{});
}

}  // namespace halvorsine::rpc
