// The handlers of table 11 (VerificationFlow).
#define HALVORSINE_RPC_TABLE_11(...) __VA_ARGS__
#include "core/rpc/method_handlers.inc"
