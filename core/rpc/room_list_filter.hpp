#pragma once

#include "core/rpc/request.hpp"

namespace halvorsine::rpc {

// The answer of `RoomListSubscription.setFilter`, which the dispatcher gives itself: hands the
// filter to the running room list of the listener id in argument 1. Never waits.
CallOutcome answer_set_filter(RpcRequest& request);

}  // namespace halvorsine::rpc
