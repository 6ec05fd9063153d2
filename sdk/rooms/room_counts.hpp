#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// The unread counts the client works out itself, for rooms whose server counts lag behind or
// cannot be had (encrypted rooms): among the newest cached items, after the user's read
// position, the events that count as unread, those the push rules make notify, those they
// highlight.
struct ClientUnread {
  std::uint64_t messages = 0;
  std::uint64_t notifications = 0;
  std::uint64_t mentions = 0;
  // The event of the user's newest read receipt (public or private, unthreaded or main) is
  // among the cached events the count looked at.
  bool has_read_receipt = false;
  friend bool operator==(const ClientUnread&, const ClientUnread&) = default;
};

// What the room list shows of a room's unread state and activity, worked out from the cached
// events, the user's read receipts and the push rules when they were stored, so that a list can
// be drawn from one row per room.
struct RoomCounts {
  ClientUnread unread;

  // The deeper look back to the read position, taken unless the room is plainly read (no
  // unread message and the read receipt in view): notifying events and messages that mention
  // the user, and whether the read position was found.
  bool scanned = false;
  std::uint64_t scan_notifications = 0;
  std::uint64_t scan_mentions = 0;
  bool boundary_found = false;

  // The newest event time among the last few cached items, and among those the deeper look
  // read (when it ran).
  std::optional<std::uint64_t> recent_activity;
  std::optional<std::uint64_t> scanned_activity;

  friend bool operator==(const RoomCounts&, const RoomCounts&) = default;
};

using RoomCountsByRoom = std::map<std::string, RoomCounts, std::less<>>;

// The table `room_counts`: one sealed row per room, found by the room's row key (a room
// the user has not joined has only its last activity).
Expected<Unit, Error> put_room_counts(store::StoreTransaction& tx, std::string_view room_id,
                                      const RoomCounts& counts);
// Every stored row. A row that cannot be read is left out: its room is counted again.
Expected<RoomCountsByRoom, Error> all_room_counts(store::StoreTransaction& tx);

// The user the stored counts were worked out for; none before the first count.
Expected<std::optional<std::string>, Error> counted_user(store::StoreTransaction& tx);
Expected<Unit, Error> set_counted_user(store::StoreTransaction& tx, std::string_view user_id);

}  // namespace halvorsine::sdk::rooms
