#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/observable/observable_value.hpp"
#include "sdk/observable/observable_vector.hpp"
#include "sdk/rooms/receipt.hpp"
#include "sdk/rooms/room_counter.hpp"
#include "sdk/rooms/room_counts.hpp"
#include "sdk/rooms/room_info.hpp"
#include "sdk/rooms/room_member.hpp"
#include "sdk/rooms/room_state_table.hpp"
#include "sdk/rooms/room_store_writer.hpp"
#include "sdk/rooms/store_changes.hpp"
#include "sdk/rooms/timeline_item.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::sdk::rooms {

// The rooms of one account as sync stored them: room records, state, stripped state, account
// data, receipts and the event cache, in the account store's "rooms" tables.
//
// Reading: the methods below read the tables (blocking: call them from the blocking pool),
// except `rooms` and `room`, which answer from memory.
//
// Watching, without polling, after each committed write:
// - `room_infos()`: the `RoomInfo` of every room, one batch of diffs per write: `set` for a
//   changed room, `push_back` for a new one (rooms are never removed; a left room stays with
//   its membership). A room list subscribes to it, filters and sorts on top; one that falls
//   behind gets a reset to the current rooms.
// - `changes()`: one `StoreChanges` per write, telling which rooms, state, account data,
//   receipts and timelines changed and who is typing. A timeline reads its new items with
//   `latest_events` (or from `TimelineAppend::first_position` on) when its room is listed.
// - `follow_every_change()`: the same values, but a follower that falls behind is never
//   skipped ahead: for streams that report every stored event rather than read anew.
//
// Thread-safe. Writes are serialised and published in commit order.
class RoomStore {
 public:
  // Brings the "rooms" tables up to date (also when whoever opened the account store did not
  // list them) and loads every room's info. Blocking.
  static Expected<std::shared_ptr<RoomStore>, Error> open(
      std::shared_ptr<store::AccountStore> store);

  RoomStore(const RoomStore&) = delete;
  RoomStore& operator=(const RoomStore&) = delete;
  ~RoomStore();

  store::AccountStore& account_store() const { return *store_; }

  ObservableVector<RoomInfo>& room_infos() { return infos_; }
  ObservableValue<std::shared_ptr<const StoreChanges>>& changes() { return changes_; }
  // First the current value, then every later write's changes in commit order; the queue grows
  // without bound rather than skip one. Ends after the store is gone.
  ValueSubscriber<std::shared_ptr<const StoreChanges>> follow_every_change();

  // From memory: as of the last published write.
  std::vector<RoomInfo> rooms() const { return infos_.get(); }
  std::optional<RoomInfo> room(std::string_view room_id) const;

  // A state event's JSON text. For an invited or knocked room the stripped state is read
  // first, then the full state; for other rooms the full state first.
  Expected<std::optional<std::string>, Error> state_event(std::string_view room_id,
                                                          std::string_view type,
                                                          std::string_view state_key);
  // The room's state events of one type, by state key, from the same state as `state_event`
  // (one set, not a mix of both).
  Expected<std::vector<StateEntry>, Error> state_events(std::string_view room_id,
                                                        std::string_view type);
  Expected<std::vector<RoomMember>, Error> members(std::string_view room_id);
  Expected<std::optional<std::string>, Error> account_data(std::string_view type);
  Expected<std::optional<std::string>, Error> room_account_data(std::string_view room_id,
                                                                std::string_view type);
  Expected<std::vector<Receipt>, Error> receipts(std::string_view room_id);
  // The newest `count` items of the room's cached timeline (events and gaps), oldest first.
  Expected<std::vector<TimelineItem>, Error> latest_events(std::string_view room_id,
                                                           std::size_t count);
  // The `count` items before `position`, oldest first: for paging back through the cache.
  Expected<std::vector<TimelineItem>, Error> events_before(std::string_view room_id,
                                                           std::int64_t position,
                                                           std::size_t count);

  // Starts keeping each joined room's counts for `own_user_id` (see `RoomCounts`): counts in
  // one write the rooms that have none yet (every room when the store has never counted, or
  // counted for another user), and from then on every write counts the rooms it concerns.
  // Remembered in the store, so a later session counts from its first write. Blocking.
  Expected<Unit, Error> keep_counts_for(const std::string& own_user_id);
  // From memory: the room's counts as of the last published write; none for a room not
  // counted (not joined, or counts not kept yet).
  std::optional<RoomCounts> counts(std::string_view room_id) const;

  // Runs `work` in one transaction of the account store; when it succeeds and the transaction
  // is committed, publishes what changed and answers it. On any failure nothing is written
  // and nothing published. Blocking.
  using WriteWork = std::function<Expected<Unit, Error>(RoomStoreWriter&)>;
  Expected<std::shared_ptr<const StoreChanges>, Error> write(const WriteWork& work);

 private:
  RoomStore(std::shared_ptr<store::AccountStore> store, std::vector<RoomInfo> infos,
            RoomRecords records, RoomCounter counter, RoomCountsByRoom counts);

  // The rooms of `updates` whose membership or member count differs from what is held.
  std::set<std::string> reshaped_rooms(const std::vector<RoomInfoUpdate>& updates) const;

  template <class Result, class Read>
  Expected<Result, Error> read(Read&& reader);

  void publish(std::vector<RoomInfoUpdate> updates, StoreChanges& changes);

  std::shared_ptr<store::AccountStore> store_;
  std::mutex write_mutex_;  // one write at a time, published in commit order
  RoomRecords records_;     // every room's record as committed; written under `write_mutex_`
  std::uint64_t sequence_ = 0;
  RoomCounter counter_;  // under `write_mutex_`
  mutable std::mutex index_mutex_;
  std::map<std::string, std::size_t, std::less<>> index_;  // room id → place in `infos_`
  std::vector<RoomInfo> current_;                          // what `infos_` holds, for lookups
  RoomCountsByRoom counts_;                                // each joined room's counts
  ObservableVector<RoomInfo> infos_;
  ObservableValue<std::shared_ptr<const StoreChanges>> changes_;
  // Held while `changes_` is set and its lossless followers fed, so that a new follower gets
  // each write exactly once.
  std::mutex followers_mutex_;
  std::vector<
      std::weak_ptr<observable_detail::SubscriberQueue<std::shared_ptr<const StoreChanges>>>>
      followers_;
};

}  // namespace halvorsine::sdk::rooms
