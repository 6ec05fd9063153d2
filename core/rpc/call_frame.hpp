#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/rpc/core_runtime.hpp"
#include "core/rpc/request.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The fixed error answers of the call bridge.
std::string expected_binary_body_reply();  // {"code":"sdk","message":"expected a binary body"}
std::string malformed_call_reply();        // {"code":"sdk","message":"malformed call"}

// A call frame read into its request and its method text.
struct ParsedCall {
  RpcRequest request;
  std::string method;
};

// Reads a call frame: a 32-bit little-endian header length, the JSON header (object or
// four-element array of method, self, args, blobs), then the attachments. Any fault of the
// frame is the malformed-call answer (the reader's own text is discarded).
Expected<ParsedCall, std::string> parse_call_frame(std::span<const std::uint8_t> body,
                                                   std::shared_ptr<RpcHub> hub);

// Builds the reply frame: length and JSON text, attachment count, then each attachment with
// its length; all lengths 32-bit little-endian. A reply too large for 32-bit lengths is an
// `sdk` error rather than a frame with wrapped lengths.
Expected<std::vector<std::uint8_t>, RpcError> build_reply_frame(RpcReply reply);

// One whole `rpc_call` without its transport: frame in, reply frame or error text out.
boost::asio::awaitable<CallAnswer> answer_call_frame(std::shared_ptr<RpcHub> hub,
                                                     std::vector<std::uint8_t> body);

}  // namespace halvorsine::rpc
