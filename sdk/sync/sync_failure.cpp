/*
 * Sorts an error by the first match: transport failure, then Matrix error, then bare HTTP status.
 */
#include "sdk/sync/sync_failure.hpp"

#include <variant>

namespace halvorsine::sdk::sync {

SyncFailureKind classify_sync_failure(const Error& error) {
  if (std::holds_alternative<TransportFailure>(error.kind()))
    return SyncFailureKind::unreachable;
  if (const auto* matrix = error.matrix_error()) {
    if (matrix->errcode == "M_UNKNOWN_TOKEN")
      return SyncFailureKind::session_refused;
    // The status plays no part here: a 503 that carries another Matrix error code is `other`, not
    // `unreachable`.
    return SyncFailureKind::other;
  }
  if (const auto* other = std::get_if<OtherErrorResponse>(&error.kind())) {
    if (other->status == 502 || other->status == 503 || other->status == 504)
      return SyncFailureKind::unreachable;
  }
  return SyncFailureKind::other;
}

}  // namespace halvorsine::sdk::sync
