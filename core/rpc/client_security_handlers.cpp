// The handlers of table 5 (HalvorClient: encryption, verification, trust, spaces).
#define HALVORSINE_RPC_TABLE_5(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
