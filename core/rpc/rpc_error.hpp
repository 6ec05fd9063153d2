#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/rpc/core_error.hpp"

namespace halvorsine::records {
class JsonWriter;
}

namespace halvorsine::rpc {

// The wire form of a failed call: what the page decodes.
struct RpcError {
  std::string code;
  std::string message;
  std::optional<std::string> errcode;  // only for `matrix`

  // A failure of the RPC layer itself: always `sdk`, never an errcode.
  static RpcError sdk(std::string message) { return {"sdk", std::move(message), std::nullopt}; }

  friend bool operator==(const RpcError&, const RpcError&) = default;
};

RpcError rpc_error_from_core(CoreError error);

// Writes {"code":…,"message":…[,"errcode":…]} at the writer's current place.
void serialize_rpc_error(const RpcError& error, records::JsonWriter& writer);

// The complete error answer of a call as JSON text; never fails.
std::string encode_error_reply(const RpcError& error);

// Diagnostic form for logs: code, message and errcode.
std::ostream& operator<<(std::ostream& out, const RpcError& error);

}  // namespace halvorsine::rpc
