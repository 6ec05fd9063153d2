/*
 * Compiles the encoder and respond templates once for the kinds listed in result_kinds.inc,
 * providing the instances that the header declares as extern.
 */
#include "core/rpc/result_kinds.hpp"

namespace halvorsine::rpc {

// The value type falls into the variadic part, so a type containing commas still counts as one
// entry.
#define HALVORSINE_RPC_RESULT(Kind, respond_operation, ...)                                 \
  template CallOutcome encode_result<Kind>(const std::shared_ptr<RpcHub>&, ConnectionEpoch, \
                                           const Kind::Value&);                             \
  template CallOutcome respond<Kind>(const RpcRequest&, Expected<Kind::Value, CoreError>);  \
  CallOutcome respond_operation(const RpcRequest& request,                                  \
                                Expected<Kind::Value, CoreError> outcome) {                 \
    return respond<Kind>(request, std::move(outcome));                                      \
  }
// Item kinds get only an encoder, as no method answers with them.
#define HALVORSINE_RPC_ITEM(Kind, ...)                                                      \
  template CallOutcome encode_result<Kind>(const std::shared_ptr<RpcHub>&, ConnectionEpoch, \
                                           const Kind::Value&);
#include "core/rpc/result_kinds.inc"
#undef HALVORSINE_RPC_RESULT
#undef HALVORSINE_RPC_ITEM

}  // namespace halvorsine::rpc
