#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/membership.hpp"
#include "sdk/rooms/room_info.hpp"
#include "sdk/rooms/room_record.hpp"
#include "sdk/rooms/store_changes.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// The users whose receipts a write stored, by room.
using ReceiptReaders = std::map<std::string, std::set<std::string, std::less<>>, std::less<>>;

// A room whose info changed in a write: its record, and its info when computed anew.
struct RoomInfoUpdate {
  RoomRecord record;
  std::optional<RoomInfo> info;
};

// The room store's tables as one write transaction sees them (see `RoomStore::write`). Takes
// what sync received, room by room, and notes what changed. Events of an unexpected shape (no
// type, no state key, no event id) are skipped: one bad event loses nothing else. Store
// failures are answered, and roll the whole transaction back.
class RoomStoreWriter {
 public:
  // `stored`, when given, holds every record of the table as the transaction began (the room
  // store keeps them), so that records are not read from the table and opened again.
  explicit RoomStoreWriter(store::StoreTransaction& tx, const RoomRecords* stored = nullptr)
      : tx_(tx), stored_(stored) {}
  RoomStoreWriter(const RoomStoreWriter&) = delete;
  RoomStoreWriter& operator=(const RoomStoreWriter&) = delete;

  // The transaction, for the tables of other modules written in the same transaction.
  store::StoreTransaction& transaction() { return tx_; }

  // Creates the room when it is new. Joining an invited or knocked room drops its stripped
  // state.
  Expected<Unit, Error> set_membership(std::string_view room_id, Membership membership);
  // A room summary of sync (`m.heroes`, `m.joined_member_count`, `m.invited_member_count`);
  // fields it leaves out keep their values.
  Expected<Unit, Error> update_summary(std::string_view room_id, const nlohmann::json& summary);
  Expected<Unit, Error> set_unread(std::string_view room_id, UnreadCounts counts);
  Expected<Unit, Error> set_thread_unread(std::string_view room_id,
                                          std::map<std::string, UnreadCounts> counts);

  // Stores a full-state event; the very event the store already holds (same id and content) is
  // left alone and reported as no change.
  Expected<Unit, Error> put_state_event(std::string_view room_id, const nlohmann::json& event);
  // The stripped state of an invite or a knock, replacing what the room had.
  Expected<Unit, Error> replace_stripped_state(std::string_view room_id,
                                               const nlohmann::json& events);
  Expected<Unit, Error> clear_stripped_state(std::string_view room_id);
  // The current (full) state event, none when the room has none.
  Expected<std::optional<std::string>, Error> state_event(std::string_view room_id,
                                                          std::string_view type,
                                                          std::string_view state_key);

  // Appends the events to the room's cached timeline, after a gap holding `prev_batch` when
  // `limited` says that the server left events out before them. Events already cached are
  // skipped; so is the gap when the first event is already cached.
  Expected<Unit, Error> append_timeline(std::string_view room_id, const nlohmann::json& events,
                                        bool limited, const std::optional<std::string>& prev_batch);

  // Puts `payload` in place of a cached event's JSON; nothing when the room does not cache it.
  Expected<Unit, Error> rewrite_cached_event(std::string_view room_id, std::string_view event_id,
                                             std::string_view payload);

  Expected<Unit, Error> put_account_data(const nlohmann::json& event);
  Expected<Unit, Error> put_room_account_data(std::string_view room_id,
                                              const nlohmann::json& event);
  // An `m.receipt` event: every receipt it carries.
  Expected<Unit, Error> put_receipts(std::string_view room_id, const nlohmann::json& event);

  void set_typing(std::string_view room_id, std::vector<std::string> user_ids);
  void note_encryption_changes() { changes_.encryption = true; }

  // Writes the changed rooms' records and answers an update for every room whose info may
  // have changed: computed anew from the tables where state, membership, heroes, info-shaping
  // account data or the direct targets changed, else only the record. Called once, last,
  // inside the transaction.
  Expected<std::vector<RoomInfoUpdate>, Error> finish();

  StoreChanges& changes() { return changes_; }
  const StoreChanges& changes() const { return changes_; }

  // The room's record as this write leaves it, when the writer holds it (the records it wrote,
  // and the room store's copy of the others); none when it is to be read from the table.
  const RoomRecord* held_record(std::string_view room_id) const;

  // Whose receipts this write stored, by room.
  const ReceiptReaders& receipt_readers() const { return receipt_readers_; }
  // Rooms whose stripped state this write cleared or replaced.
  const std::set<std::string, std::less<>>& stripped_state_changes() const {
    return stripped_changed_;
  }

 private:
  // Whether the store's current event of that type and key is this event (same event id and
  // content; a redacted copy differs).
  Expected<bool, Error> holds_state_event(std::string_view room_id, std::string_view type,
                                          std::string_view state_key, const nlohmann::json& event);
  // The room's record, loaded once per transaction; marked for writing and recomputing.
  Expected<RoomRecord*, Error> record(std::string_view room_id);
  // The record as the table holds it, none for a room it does not hold.
  Expected<std::optional<RoomRecord>, Error> stored_record(std::string_view room_id);
  Expected<std::vector<std::string>, Error> rooms_to_recompute();

  store::StoreTransaction& tx_;
  const RoomRecords* stored_ = nullptr;
  RoomRecords records_;
  std::set<std::string, std::less<>> recompute_;
  std::set<std::string, std::less<>> stored_rooms_;  // loaded records that were in the table
  bool direct_changed_ = false;
  ReceiptReaders receipt_readers_;
  std::set<std::string, std::less<>> stripped_changed_;
  StoreChanges changes_;
};

}  // namespace halvorsine::sdk::rooms
