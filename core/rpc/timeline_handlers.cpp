// The handlers of tables 9 and 10 (RoomTimeline, and the HalvorClient timeline methods).
#define HALVORSINE_RPC_TABLE_9(...) __VA_ARGS__
#define HALVORSINE_RPC_TABLE_10(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
