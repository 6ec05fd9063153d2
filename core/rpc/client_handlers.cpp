// The handlers of table 1 (HalvorClient: session, sync, rooms, media).
#define HALVORSINE_RPC_TABLE_1(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
