// The handlers of table 2 (HalvorClient: profile, presence, notifications, account).
#define HALVORSINE_RPC_TABLE_2(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
