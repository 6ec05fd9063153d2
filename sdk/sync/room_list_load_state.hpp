#pragma once

namespace halvorsine::sdk::sync {

// How far the room list has loaded, as the room list and the load state of the page read it:
// - initial: sync never started;
// - setting_up: started, the first response not yet stored;
// - recovering: started again after it had been running (after an error, going offline or a
//   stop), no response stored yet since;
// - running: a response was stored since the last start;
// - error and terminated: sync failed, went offline or was stopped; `from` tells the phase it
//   was in before (setting_up, recovering or running), so a reader can tell a room list that
//   had loaded from one that never did.
enum class RoomListLoadPhase { initial, setting_up, recovering, running, error, terminated };

struct RoomListLoadState {
  RoomListLoadPhase phase = RoomListLoadPhase::initial;
  RoomListLoadPhase from = RoomListLoadPhase::initial;  // for error and terminated only

  friend bool operator==(const RoomListLoadState&, const RoomListLoadState&) = default;
};

// The phase a start enters from `state`.
RoomListLoadState load_state_on_start(RoomListLoadState state);
// The state after a failure or a stop (`to` is error or terminated).
RoomListLoadState load_state_on_end(RoomListLoadState state, RoomListLoadPhase to);

}  // namespace halvorsine::sdk::sync
