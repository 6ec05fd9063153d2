/*
 * Works out the load phase as sync starts and ends: an end records in `from` the phase it
 * interrupted, and the next start reads it to choose between setting_up and recovering.
 */
#include "sdk/sync/room_list_load_state.hpp"

namespace halvorsine::sdk::sync {
namespace {

bool has_ended(RoomListLoadPhase phase) {
  return phase == RoomListLoadPhase::error || phase == RoomListLoadPhase::terminated;
}

}  // namespace

RoomListLoadState load_state_on_start(RoomListLoadState state) {
  if (state.phase == RoomListLoadPhase::initial)
    return {RoomListLoadPhase::setting_up, RoomListLoadPhase::initial};
  if (!has_ended(state.phase))
    return state;
  // running, then error, restarts as recovering; setting_up, then error, restarts as setting_up.
  const bool had_loaded =
      state.from == RoomListLoadPhase::running || state.from == RoomListLoadPhase::recovering;
  return {had_loaded ? RoomListLoadPhase::recovering : RoomListLoadPhase::setting_up,
          RoomListLoadPhase::initial};
}

RoomListLoadState load_state_on_end(RoomListLoadState state, RoomListLoadPhase to) {
  // Ending twice keeps where it came from before the first end.
  const auto from = has_ended(state.phase) ? state.from : state.phase;
  return {to, from};
}

}  // namespace halvorsine::sdk::sync
