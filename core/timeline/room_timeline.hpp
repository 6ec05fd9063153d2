#pragma once

#include <string_view>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::timeline {

// One live timeline of one room, as the page holds it by handle. It has no properties; the
// timeline module gives it its state.
class RoomTimeline : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "RoomTimeline";

  std::string_view rpc_class() const override { return kRpcClass; }
};

}  // namespace halvorsine::timeline
