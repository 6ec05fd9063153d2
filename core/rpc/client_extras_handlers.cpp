// The handlers of table 4 (HalvorClient: sections, account data, calls, notifications).
#define HALVORSINE_RPC_TABLE_4(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
