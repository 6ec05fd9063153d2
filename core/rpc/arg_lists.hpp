#pragma once

#include <functional>
#include <optional>
#include <tuple>

#include "core/rpc/arg_elements.hpp"
#include "core/rpc/decode_arg.hpp"
#include "core/rpc/request.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// Runs one synchronous decoding step for a call: moves the request's arguments and attachments
// out (both are left empty) into a call context that stands in the thread's slot, with the
// attachments as the blob source of the readers, for exactly the length of `step`. Afterwards
// the slot holds what it held before, and every argument and attachment that no element took
// is dropped.
void decode_in_call_context(RpcRequest& request, const std::function<void(ArgCursor&)>& step);

// An argument list: its element types in order. Decoding reads element i from position i of
// the call's arguments (null past the end; positions past the list are never read), in order,
// and stops at the first failure, whose error ("invalid argument <n>: <cause>") is the outcome;
// the values decoded before it are dropped with the attachments they took.
template <class... Elements>
struct ArgList {
  using Values = std::tuple<typename Elements::Value...>;

  static Expected<Values, RpcError> decode(RpcRequest& request);

 private:
  template <class Element>
  static bool decode_into(ArgCursor& cursor, typename Element::Value& slot,
                          std::optional<RpcError>& failure) {
    auto decoded = decode_arg<Element>(cursor);
    if (!decoded) {
      failure = std::move(decoded.error());
      return false;
    }
    slot = std::move(*decoded);
    return true;
  }
};

template <class... Elements>
auto ArgList<Elements...>::decode(RpcRequest& request) -> Expected<Values, RpcError> {
  Values values{};
  std::optional<RpcError> failure;
  decode_in_call_context(request, [&](ArgCursor& cursor) {
    std::apply(
        [&](auto&... slots) {
          static_cast<void>((decode_into<Elements>(cursor, slots, failure) && ...));
        },
        values);
  });
  if (failure)
    return unexpected(std::move(*failure));
  return values;
}

// Every list, with its decoder `decode_args_…(RpcRequest&)`. The decoders are compiled once,
// in arg_lists.cpp; users of a list do not compile it again.
#define HALVORSINE_RPC_ARGS(ListType, decoder, ...) \
  using ListType = ArgList<__VA_ARGS__>;            \
  extern template struct ArgList<__VA_ARGS__>;      \
  Expected<ListType::Values, RpcError> decoder(RpcRequest& request);
#include "core/rpc/arg_lists.inc"
#undef HALVORSINE_RPC_ARGS

}  // namespace halvorsine::rpc
