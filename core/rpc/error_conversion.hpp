#pragma once

#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/crypto/recovery.hpp"
#include "sdk/error.hpp"

namespace halvorsine::rpc {

// The shared step of the converters: a standard Matrix error body becomes `matrix` (its
// message falls back to the errcode when the server's text is blank); anything else becomes
// `sdk` with `text`.
CoreError core_error_from_api_error(const sdk::MatrixErrorResponse* api_error, std::string text);

// Any failure of the Matrix layer's client operations.
CoreError core_error_from_sdk(const sdk::Error& error);

// A failure of one HTTP request sent through the Matrix layer.
CoreError core_error_from_http(const sdk::Error& error);

// A key or passphrase that does not open the secret storage is `wrongRecoveryKey`; every other
// recovery failure goes as a library failure does.
CoreError core_error_from_recovery(const sdk::crypto::RecoveryFailure& failure);

// A failed password login: "M_FORBIDDEN" means wrong credentials. Registration does not use
// this: a refused registration is an ordinary `matrix` error.
CoreError core_error_from_login(const sdk::Error& error);

// Building a client over its store, discovering a server: always `homeserver`.
CoreError core_error_from_client_build(const sdk::Error& error);

// Failures of the timeline, the room list and the sync service: always `sdk`.
CoreError core_error_from_timeline(const sdk::Error& error);
CoreError core_error_from_room_list(const sdk::Error& error);
CoreError core_error_from_sync_service(const sdk::Error& error);

}  // namespace halvorsine::rpc
