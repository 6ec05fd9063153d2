// The handlers of table 12 (CallSession).
#define HALVORSINE_RPC_TABLE_12(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
