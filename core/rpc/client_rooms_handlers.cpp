// The handlers of table 3 (HalvorClient: room settings, administration, state).
#define HALVORSINE_RPC_TABLE_3(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
