/*
 * Instantiates the argument lists and defines their decoders here once, by including the list
 * table under a macro that emits definitions.
 */
#include "core/rpc/arg_lists.hpp"

namespace halvorsine::rpc {

#define HALVORSINE_RPC_ARGS(ListType, decoder, ...)                   \
  template struct ArgList<__VA_ARGS__>;                               \
  Expected<ListType::Values, RpcError> decoder(RpcRequest& request) { \
    return ListType::decode(request);                                 \
  }
#include "core/rpc/arg_lists.inc"
#undef HALVORSINE_RPC_ARGS

}  // namespace halvorsine::rpc
