/*
 * Maps a sync state to a fixed lowercase word; a value outside the enumeration leaves the switch
 * and reads as idle.
 */
#include "sdk/sync/sync_state.hpp"

namespace halvorsine::sdk::sync {

std::string_view sync_state_name(SyncState state) {
  switch (state) {
    case SyncState::idle:
      return "idle";
    case SyncState::running:
      return "running";
    case SyncState::offline:
      return "offline";
    case SyncState::error:
      return "error";
    case SyncState::terminated:
      return "terminated";
  }
  return "idle";
}

}  // namespace halvorsine::sdk::sync
