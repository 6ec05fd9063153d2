/*
 * Turns a request into a call context on the stack and runs one decoding step over its arguments.
 */
#include <nlohmann/json.hpp>

#include "core/records/blob_source.hpp"
#include "core/rpc/arg_lists.hpp"
#include "core/rpc/call_context.hpp"

namespace halvorsine::rpc {

void decode_in_call_context(RpcRequest& request, const std::function<void(ArgCursor&)>& step) {
  std::vector<records::JsonValue> args = std::move(request.args);
  request.args.clear();
  CallContext context;
  context.incoming.reserve(request.blobs.size());
  for (Blob& blob : request.blobs)
    context.incoming.emplace_back(std::move(blob));
  request.blobs.clear();
  context.hub = request.hub;
  context.epoch = request.epoch;

  records::JsonValue past_end;
  ArgCursor cursor(args, past_end);
  // Must follow context: destruction runs backwards, so the blob source goes first, then the slot,
  // then the context the slot points to.
  CallContextScope scope(context);
  records::BlobSourceScope attachments([](std::uint64_t index) { return take_blob(index); });
  step(cursor);
}

}  // namespace halvorsine::rpc
