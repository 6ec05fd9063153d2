/*
 * Turns failures of the Matrix layer into the `CoreError` kinds that callers tell apart. Client
 * operations, HTTP requests, recovery and login end in one shared step that looks for a Matrix
 * error body, after recovery and login have picked out their special cases. The other converters
 * skip that step and keep only the message text.
 */
#include "core/rpc/error_conversion.hpp"

#include <algorithm>

namespace halvorsine::rpc {
namespace {

// Empty text counts as blank too, since `all_of` is true for an empty range.
bool is_blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
}

}  // namespace

CoreError core_error_from_api_error(const sdk::MatrixErrorResponse* api_error, std::string text) {
  if (api_error == nullptr)
    return CoreError::sdk(std::move(text));
  // With errcode "M_FORBIDDEN" and the error text " ", the message becomes "M_FORBIDDEN", so it is
  // not left blank.
  std::string message = is_blank(api_error->error) ? api_error->errcode : api_error->error;
  return CoreError::matrix(api_error->errcode, std::move(message));
}

CoreError core_error_from_sdk(const sdk::Error& error) {
  return core_error_from_api_error(error.matrix_error(), error.message());
}

CoreError core_error_from_http(const sdk::Error& error) {
  return core_error_from_sdk(error);
}

CoreError core_error_from_recovery(const sdk::crypto::RecoveryFailure& failure) {
  // `wrong_key` is tested first and wins: `failure.error` is then not looked at.
  if (failure.wrong_key)
    return CoreError::wrong_recovery_key();
  return core_error_from_sdk(failure.error);
}

CoreError core_error_from_login(const sdk::Error& error) {
  if (const auto* api_error = error.matrix_error();
      api_error && api_error->errcode == "M_FORBIDDEN") {
    return CoreError::invalid_credentials();
  }
  return core_error_from_sdk(error);
}

// Even when the error has a Matrix body, its errcode is dropped here.
CoreError core_error_from_client_build(const sdk::Error& error) {
  return CoreError::homeserver(error.message());
}

CoreError core_error_from_timeline(const sdk::Error& error) {
  return CoreError::sdk(error.message());
}

CoreError core_error_from_room_list(const sdk::Error& error) {
  return CoreError::sdk(error.message());
}

CoreError core_error_from_sync_service(const sdk::Error& error) {
  return CoreError::sdk(error.message());
}

}  // namespace halvorsine::rpc
