#pragma once

#include <string_view>

namespace halvorsine::sdk::sync {

// The state of a client's sync service:
// - idle: never started;
// - running: started, and the last request succeeded or is under way;
// - offline: the homeserver cannot be reached; the service keeps trying and goes back to
//   running by itself;
// - error: the service ended after a failure it cannot get past by trying again (the server
//   refused the session, or failed again and again); a start tries anew;
// - terminated: stopped by `stop`; a start goes on from the stored token.
enum class SyncState { idle, running, offline, error, terminated };

std::string_view sync_state_name(SyncState state);

}  // namespace halvorsine::sdk::sync
