// The handlers of tables 6 to 8 (HalvorClient sign-in, PendingLogin, QrLoginControl).
#define HALVORSINE_RPC_TABLE_6(...) __VA_ARGS__
#define HALVORSINE_RPC_TABLE_7(...) __VA_ARGS__
#define HALVORSINE_RPC_TABLE_8(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
