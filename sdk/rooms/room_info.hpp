#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/rooms/membership.hpp"

namespace halvorsine::sdk::rooms {

// Whether the room's events are encrypted. `unknown` while the store does not hold enough of
// the room's state to tell (an invite whose stripped state says nothing, a room before its
// state arrived).
enum class EncryptionState { unknown, encrypted, not_encrypted };

// A member the server names for a room without a name, with what the store knows of them.
struct RoomHero {
  std::string user_id;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  friend bool operator==(const RoomHero&, const RoomHero&) = default;
};

// One tag of the room (room account data `m.tag`), with its order when it has one.
struct RoomTag {
  std::string name;
  std::optional<double> order;
  friend bool operator==(const RoomTag&, const RoomTag&) = default;
};

struct UnreadCounts {
  std::uint64_t notification_count = 0;
  std::uint64_t highlight_count = 0;
  friend bool operator==(const UnreadCounts&, const UnreadCounts&) = default;
};

// What the store knows of one room, read from its state, its summary, the account data and its
// cached timeline. A snapshot: copied out, holding no reference to the store.
//
// The display name is not computed here; `name`, `canonical_alias`, `heroes` and the member
// counts are the inputs the naming rules need. For an invited or knocked room whose full state
// the store does not hold, the values come from the stripped state the server sent.
struct RoomInfo {
  std::string room_id;
  Membership membership = Membership::join;

  std::optional<std::string> name;             // m.room.name
  std::optional<std::string> canonical_alias;  // m.room.canonical_alias
  std::optional<std::string> avatar_url;       // m.room.avatar
  std::optional<std::string> topic;            // m.room.topic
  std::optional<std::string> room_type;        // the `type` of m.room.create (e.g. "m.space")
  EncryptionState encryption = EncryptionState::unknown;
  bool tombstoned = false;  // an m.room.tombstone is in the state
  // The room that replaced this one, as its tombstone names it.
  std::optional<std::string> successor_room_id;
  // Who takes part in the room's call now: the senders of the call-membership state events
  // that still hold a membership, in state-key order, each once.
  std::vector<std::string> call_participants;

  // The users whose direct chat this room is, from the global `m.direct` account data.
  std::vector<std::string> direct_targets;
  std::vector<RoomHero> heroes;
  std::optional<std::uint64_t> joined_member_count;
  std::optional<std::uint64_t> invited_member_count;

  std::vector<RoomTag> tags;     // by name
  bool is_favourite = false;     // tag m.favourite
  bool is_low_priority = false;  // tag m.lowpriority
  bool marked_unread = false;    // room account data m.marked_unread

  // Unread counts as the server counts them: for the main timeline (or all of the room), and
  // per thread root.
  UnreadCounts unread;
  std::map<std::string, UnreadCounts> thread_unread;

  // The newest event of the cached timeline, for recency.
  std::optional<std::string> latest_event_id;
  std::optional<std::uint64_t> latest_event_ts;

  friend bool operator==(const RoomInfo&, const RoomInfo&) = default;
};

}  // namespace halvorsine::sdk::rooms
