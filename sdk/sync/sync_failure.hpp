#pragma once

#include "sdk/error.hpp"

namespace halvorsine::sdk::sync {

// What a failed step of the sync loop means for the loop:
// - unreachable: no answer from the homeserver (a transport failure, or a gateway in front of
//   it answering 502, 503 or 504): the service is offline and keeps trying;
// - session_refused: the homeserver no longer accepts the access token (M_UNKNOWN_TOKEN, after
//   the authenticator could not renew it): the loop stops; the auth layer decides what follows;
// - other: anything else (other server errors, a response that cannot be stored): tried again
//   a few times, then the service ends in error.
enum class SyncFailureKind { unreachable, session_refused, other };

SyncFailureKind classify_sync_failure(const Error& error);

}  // namespace halvorsine::sdk::sync
