#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>  // the request holds parsed values
#include <optional>
#include <variant>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/rpc/hub.hpp"
#include "core/rpc/rpc_error.hpp"

namespace halvorsine::rpc {

using Blob = std::vector<std::uint8_t>;

// One call as the dispatcher and every handler see it.
struct RpcRequest {
  std::optional<Handle> self;
  std::vector<records::JsonValue> args;
  std::vector<Blob> blobs;
  std::shared_ptr<RpcHub> hub;
  // The page connection the call arrived in; a call from an older one registers nothing.
  ConnectionEpoch epoch = 0;
};

// The success answer of a call: compact JSON text and the outgoing attachments, in order.
struct RpcReply {
  std::string json;
  std::vector<Blob> attachments;

  friend bool operator==(const RpcReply&, const RpcReply&) = default;
};

// What a handler completes with.
using CallOutcome = std::variant<RpcReply, RpcError>;

}  // namespace halvorsine::rpc
