#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace halvorsine::sdk::rooms {

// What sync appended to one room's cached timeline in one response.
struct TimelineAppend {
  std::int64_t first_position = 0;  // of the first new item (the gap, when there is one)
  std::size_t event_count = 0;      // new events (events already cached are not counted)
  bool gap = false;                 // a gap was put before the new events (limited timeline)
  friend bool operator==(const TimelineAppend&, const TimelineAppend&) = default;
};

// One full-state event a write stored: the room, the event's type and state key.
struct StateEventKey {
  std::string room_id;
  std::string type;
  std::string state_key;
  friend bool operator==(const StateEventKey&, const StateEventKey&) = default;
};

// What one committed write (one sync response) changed, published after the commit.
//
// `sequence` counts the writes, 1 for the first one of this `RoomStore`. A subscriber may fall
// behind and be handed only the newest value (see `ObservableValue`): when the sequence it gets
// is not the one after the last it saw, it has missed changes and reads what it shows anew
// (e.g. a timeline reloads its newest items). Readers that get a value always find the store at
// least as new as the value says: it is published after its transaction was committed.
struct StoreChanges {
  std::uint64_t sequence = 0;

  // Rooms whose `RoomInfo` was computed anew: membership, summary, unread counts, state,
  // tags or direct targets may have changed.
  std::set<std::string> rooms;
  // Rooms whose state events (members included) or stripped state changed.
  std::set<std::string> state;
  // Every full-state event stored, in the order the write took them (the same event twice
  // when a response carries it twice). An event the store already held is not stored again
  // and not listed. Stripped state is not listed.
  std::vector<StateEventKey> state_events;
  // Global account-data event types written.
  std::set<std::string> account_data;
  // Room account-data event types written, by room.
  std::map<std::string, std::set<std::string>> room_account_data;
  // Rooms whose cached timeline grew.
  std::map<std::string, TimelineAppend> timelines;
  // Rooms some of whose cached events were rewritten in place (decrypted): their timelines
  // read what they show anew.
  std::set<std::string> rewritten_timelines;
  // Rooms whose receipts changed.
  std::set<std::string> receipts;
  // Who is typing now, for each room the response told about. Not stored: only published.
  std::map<std::string, std::vector<std::string>> typing;
  // To-device events, device-list changes or one-time-key counts arrived for the encryption
  // layer.
  bool encryption = false;

  bool empty() const {
    return rooms.empty() && state.empty() && account_data.empty() && room_account_data.empty() &&
           timelines.empty() && rewritten_timelines.empty() && receipts.empty() && typing.empty() &&
           !encryption;
  }
};

}  // namespace halvorsine::sdk::rooms
