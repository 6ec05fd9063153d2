#pragma once

#include "core/records/room_filter.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/hub.hpp"
#include "core/rpc/request.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// Hands a filter to the running room list of listener `id`, without waiting. Fails with
// "this room list was cancelled" when the id has no running room list: never used, cancelled,
// another kind of subscription, or a list whose stream has ended.
Expected<Unit, CoreError> set_room_list_filter(const RpcHub& hub, ListenerId id,
                                               records::RoomFilter filter);

// The answer of `RoomListSubscription.setFilter` (listener id, `RoomFilter`), which the
// dispatcher gives itself, before any table is searched: null, or the error. `self` is never
// read and nothing is awaited.
CallOutcome answer_set_filter(RpcRequest& request);

}  // namespace halvorsine::rpc
