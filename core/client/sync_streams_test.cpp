/*
 * Runs room_list_synced over a table of phases. The phases that decide by themselves are listed
 * alone; error and terminated are paired with the phase they came from, since the answer depends
 * on it.
 */
#include "core/client/sync_streams.hpp"

#include <gtest/gtest.h>

namespace halvorsine::client {
namespace {

using sdk::sync::RoomListLoadPhase;
using sdk::sync::RoomListLoadState;

TEST(RoomListSynced, CountsOnlyARoomListThatGotPastItsStart) {
  struct Case {
    RoomListLoadState state;
    bool synced;
  };
  // The last two rows are the ones that matter to a user: a list that had loaded stays synced
  // after a failure or a stop.
  const Case cases[] = {
      {{RoomListLoadPhase::initial}, false},
      {{RoomListLoadPhase::setting_up}, false},  // no response stored yet
      {{RoomListLoadPhase::recovering}, true},
      {{RoomListLoadPhase::running}, true},
      {{RoomListLoadPhase::error, RoomListLoadPhase::initial}, false},
      {{RoomListLoadPhase::terminated, RoomListLoadPhase::initial}, false},
      {{RoomListLoadPhase::error, RoomListLoadPhase::setting_up}, false},
      {{RoomListLoadPhase::terminated, RoomListLoadPhase::setting_up}, false},
      {{RoomListLoadPhase::error, RoomListLoadPhase::recovering}, true},
      {{RoomListLoadPhase::terminated, RoomListLoadPhase::running}, true},
  };
  // The casts print both phases as numbers, which tells a failing row from its neighbours.
  for (const auto& [state, synced] : cases)
    EXPECT_EQ(room_list_synced(state), synced)
        << static_cast<int>(state.phase) << " from " << static_cast<int>(state.from);
}

}  // namespace
}  // namespace halvorsine::client
