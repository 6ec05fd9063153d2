/*
 * Hands out a call's arguments in order and words the error for one that does not read.
 */
#include "core/rpc/decode_arg.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::rpc {

ArgCursor::ArgCursor(std::vector<records::JsonValue>& args, records::JsonValue& past_end)
    : args_(args), past_end_(past_end) {}

records::JsonValue& ArgCursor::next() {
  const std::size_t index = next_++;
  if (index < args_.size())
    return args_[index];
  // Set to null again each time, because an earlier reader may have changed it.
  past_end_ = nullptr;
  return past_end_;
}

RpcError invalid_argument(std::size_t position, const std::string& cause) {
  return RpcError::sdk("invalid argument " + std::to_string(position) + ": " + cause);
}

}  // namespace halvorsine::rpc
