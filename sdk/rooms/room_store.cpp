/*
 * Keeps the rooms of an account in memory next to their database tables and tells subscribers what
 * a write changed. Opening migrates the tables and loads infos, records and counts in one
 * transaction; state, timeline and receipt queries then run in transactions of their own. A write
 * gathers its results in locals, moves them into memory after the commit and publishes last. Where
 * locks nest, write_mutex_ comes first, and index_mutex_ is released before followers_mutex_ is
 * taken.
 */
#include "sdk/rooms/room_store.hpp"

#include <algorithm>
#include <limits>

#include "sdk/rooms/account_data_table.hpp"
#include "sdk/rooms/direct_targets.hpp"
#include "sdk/rooms/event_cache_table.hpp"
#include "sdk/rooms/receipt_table.hpp"
#include "sdk/rooms/room_info_builder.hpp"
#include "sdk/rooms/room_record.hpp"
#include "sdk/rooms/room_store_schema.hpp"
#include "sdk/store/store_log.hpp"

namespace halvorsine::sdk::rooms {
namespace {

bool uses_stripped_state(Membership membership) {
  return membership == Membership::invite || membership == Membership::knock;
}

// Lists both sets so that a query finding nothing in the first falls through to the other. A room
// without a record is treated like a joined one: full before stripped.
std::vector<StateSet> state_order(const std::optional<RoomRecord>& record) {
  if (record && uses_stripped_state(record->membership))
    return {StateSet::stripped, StateSet::full};
  return {StateSet::full, StateSet::stripped};
}

// Fills `kept` only after every info was built, so an error leaves it as it was.
Expected<std::vector<RoomInfo>, Error> load_infos(store::StoreTransaction& tx, RoomRecords& kept) {
  auto direct_event = get_account_data(tx, "m.direct");
  if (!direct_event)
    return unexpected(std::move(direct_event.error()));
  // One account-wide event names the direct rooms by user, so it is parsed once and shared by all
  // rooms; an account without it gets empty targets.
  const DirectTargets direct =
      *direct_event ? direct_targets_from_event(**direct_event) : DirectTargets{};
  auto records = room_records(tx);
  if (!records)
    return unexpected(std::move(records.error()));
  std::vector<RoomInfo> infos;
  infos.reserve(records->size());
  for (const auto& record : *records) {
    auto info = build_room_info(tx, record, direct);
    if (!info)
      return unexpected(std::move(info.error()));
    infos.push_back(std::move(*info));
  }
  // Moving starts after the last build_room_info, which still needs the records. The id is copied
  // out first because its record is moved in the same call.
  for (auto& record : *records) {
    auto room_id = record.room_id;
    kept.insert_or_assign(std::move(room_id), std::move(record));
  }
  return infos;
}

}  // namespace

// Migrating and loading share one transaction, so a failed load undoes the migration too and no
// store is made. The layout must be current before anything is read: room_counts, for one, exists
// only from version 3 on.
Expected<std::shared_ptr<RoomStore>, Error> RoomStore::open(
    std::shared_ptr<store::AccountStore> store) {
  if (!store)
    return unexpected(Error::local("the room store needs an open account store"));
  std::vector<RoomInfo> infos;
  RoomRecords records;
  RoomCounter counter;
  RoomCountsByRoom counts;
  auto loaded = store->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    const auto& migrations = room_store_migrations();
    auto version = store::schema_version_of(tx.connection(), migrations.module);
    if (!version)
      return unexpected(std::move(version.error()));
    // Only going from version 1 drops rows, in step 2. A store at version 2 just gains a table, so
    // it is migrated without the warning.
    if (*version == 1) {
      store::store_log().warn(
          "the room cache was kept in an older layout: it is emptied and the next sync fills it "
          "again");
      // The older tables' pages are overwritten and leave the database file.
      if (auto requested = tx.connection().request_checkpoint(); !requested)
        return requested;
    }
    if (auto migrated = store::apply_migrations(tx.connection(), std::span(&migrations, 1));
        !migrated) {
      return migrated;
    }
    auto read = load_infos(tx, records);
    if (!read)
      return unexpected(std::move(read.error()));
    infos = std::move(*read);
    if (auto user = counter.load(tx); !user)
      return user;
    auto stored_counts = all_room_counts(tx);
    if (!stored_counts)
      return unexpected(std::move(stored_counts.error()));
    counts = std::move(*stored_counts);
    return Unit{};
  });
  if (!loaded)
    return unexpected(std::move(loaded.error()));
  // The constructor is private, out of make_shared's reach, hence the plain `new`. The locals are
  // moved only now that the transaction filling them by reference has committed.
  return std::shared_ptr<RoomStore>(new RoomStore(std::move(store), std::move(infos),
                                                  std::move(records), std::move(counter),
                                                  std::move(counts)));
}

// `infos` is copied into infos_ and moved into current_ last, so both hold the same rooms at the
// same places and one index_ serves both.
RoomStore::RoomStore(std::shared_ptr<store::AccountStore> store, std::vector<RoomInfo> infos,
                     RoomRecords records, RoomCounter counter, RoomCountsByRoom counts)
    : store_(std::move(store)),
      records_(std::move(records)),
      counter_(std::move(counter)),
      counts_(std::move(counts)),
      infos_(infos),
      changes_(std::make_shared<const StoreChanges>()) {
  for (std::size_t i = 0; i < infos.size(); ++i)
    index_.emplace(infos[i].room_id, i);
  current_ = std::move(infos);
}

std::optional<RoomInfo> RoomStore::room(std::string_view room_id) const {
  std::lock_guard lock(index_mutex_);
  const auto found = index_.find(room_id);
  if (found == index_.end())
    return std::nullopt;
  return current_[found->second];
}

// Brings the reader's value out through a captured local, since the transaction's callback answers
// only Unit. `result` is set on the one path that succeeds, so the final dereference always finds
// a value; as an optional it asks no default constructor of Result.
template <class Result, class Read>
Expected<Result, Error> RoomStore::read(Read&& reader) {
  std::optional<Result> result;
  auto done = store_->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    auto value = reader(tx);
    if (!value)
      return unexpected(std::move(value.error()));
    result = std::move(*value);
    return Unit{};
  });
  if (!done)
    return unexpected(std::move(done.error()));
  return std::move(*result);
}

Expected<std::optional<std::string>, Error> RoomStore::state_event(std::string_view room_id,
                                                                   std::string_view type,
                                                                   std::string_view state_key) {
  return read<std::optional<std::string>>(
      [&](store::StoreTransaction& tx) -> Expected<std::optional<std::string>, Error> {
        // Membership and state come from the same transaction, so a join cannot slip in between
        // and pair an invite's order with a joined room's state. The table is read rather than
        // records_, which belongs to write_mutex_.
        auto record = get_room_record(tx, room_id);
        if (!record)
          return unexpected(std::move(record.error()));
        for (const auto set : state_order(*record)) {
          auto event = get_state_event(tx, set, room_id, type, state_key);
          // Stops at an error or a found event; an empty optional moves on. An invite whose
          // stripped state has no topic can thus still answer one from the full state.
          if (!event || *event)
            return event;
        }
        return std::optional<std::string>();
      });
}

Expected<std::vector<StateEntry>, Error> RoomStore::state_events(std::string_view room_id,
                                                                 std::string_view type) {
  return read<std::vector<StateEntry>>(
      [&](store::StoreTransaction& tx) -> Expected<std::vector<StateEntry>, Error> {
        auto record = get_room_record(tx, room_id);
        if (!record)
          return unexpected(std::move(record.error()));
        for (const auto set : state_order(*record)) {
          auto events = state_events_of_type(tx, set, room_id, type);
          // The first set holding this type is answered whole: with two stripped members and five
          // full ones, an invited room gives the two.
          if (!events || !events->empty())
            return events;
        }
        return std::vector<StateEntry>();
      });
}

Expected<std::vector<RoomMember>, Error> RoomStore::members(std::string_view room_id) {
  return read<std::vector<RoomMember>>(
      [&](store::StoreTransaction& tx) -> Expected<std::vector<RoomMember>, Error> {
        auto record = get_room_record(tx, room_id);
        if (!record)
          return unexpected(std::move(record.error()));
        // An unknown room is no error here: its members are read with a record holding just the id
        // and defaults.
        RoomRecord fallback;
        fallback.room_id = std::string(room_id);
        return read_members(tx, record->value_or(fallback));
      });
}

Expected<std::optional<std::string>, Error> RoomStore::account_data(std::string_view type) {
  return read<std::optional<std::string>>(
      [&](store::StoreTransaction& tx) { return get_account_data(tx, type); });
}

Expected<std::optional<std::string>, Error> RoomStore::room_account_data(std::string_view room_id,
                                                                         std::string_view type) {
  return read<std::optional<std::string>>(
      [&](store::StoreTransaction& tx) { return get_room_account_data(tx, room_id, type); });
}

Expected<std::vector<Receipt>, Error> RoomStore::receipts(std::string_view room_id) {
  return read<std::vector<Receipt>>(
      [&](store::StoreTransaction& tx) { return receipts_of(tx, room_id); });
}

Expected<std::vector<TimelineItem>, Error> RoomStore::latest_events(std::string_view room_id,
                                                                    std::size_t count) {
  return read<std::vector<TimelineItem>>(
      [&](store::StoreTransaction& tx) { return newest_items(tx, room_id, count); });
}

// The item at `position` itself is left out, so a caller pages back by passing the position of its
// oldest item, until the answer is empty.
Expected<std::vector<TimelineItem>, Error> RoomStore::events_before(std::string_view room_id,
                                                                    std::int64_t position,
                                                                    std::size_t count) {
  return read<std::vector<TimelineItem>>(
      [&](store::StoreTransaction& tx) { return items_before(tx, room_id, position, count); });
}

// Also runs inside `write`, as the callback given to count_changed, so it must not take
// write_mutex_, which is held there.
std::optional<RoomCounts> RoomStore::counts(std::string_view room_id) const {
  std::lock_guard lock(index_mutex_);
  const auto found = counts_.find(room_id);
  if (found == counts_.end())
    return std::nullopt;
  return found->second;
}

Expected<Unit, Error> RoomStore::keep_counts_for(const std::string& own_user_id) {
  std::lock_guard lock(write_mutex_);
  const bool same_user = counter_.user() == own_user_id;
  RoomCountsByRoom held;
  {
    std::lock_guard index_lock(index_mutex_);
    // Every room counted already (the usual start): nothing to write.
    const auto counted = [this](const RoomInfo& info) { return counts_.contains(info.room_id); };
    // Counts made for another user never allow the early return. With the same user and no rooms,
    // all_of holds for the empty range and nothing is written.
    if (same_user && std::all_of(current_.begin(), current_.end(), counted))
      return Unit{};
    // Copied so that index_mutex_ is free during the transaction and readers need not wait;
    // write_mutex_ keeps the copy from going out of date.
    held = counts_;
  }
  RoomCountsByRoom counted;
  auto written = store_->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    auto missing = counter_.count_missing(tx, own_user_id, held);
    if (!missing)
      return unexpected(std::move(missing.error()));
    counted = std::move(*missing);
    return Unit{};
  });
  if (!written) {
    counter_.forget_rules();
    return written;
  }
  // Adopted only after the commit. Done earlier, a failed transaction would let the next call take
  // the previous user's counts for this user's and return early.
  counter_.adopt(own_user_id);
  std::lock_guard index_lock(index_mutex_);
  // Cleared and refilled under one lock, so no reader meets the counts of two users mixed.
  if (!same_user)
    counts_.clear();
  for (auto& [room_id, counts] : counted)
    counts_.insert_or_assign(room_id, counts);
  return Unit{};
}

// Compares with current_, which holds the rooms as last published, so it has to run before
// `publish`. A room not listed yet is included, as is one going from 2 to 3 joined members; one
// with just a new topic is not.
std::set<std::string> RoomStore::reshaped_rooms(const std::vector<RoomInfoUpdate>& updates) const {
  std::set<std::string> reshaped;
  std::lock_guard lock(index_mutex_);
  for (const auto& update : updates) {
    const auto& record = update.record;
    const auto found = index_.find(record.room_id);
    if (found == index_.end() || current_[found->second].membership != record.membership ||
        current_[found->second].joined_member_count != record.joined_member_count)
      reshaped.insert(record.room_id);
  }
  return reshaped;
}

// Until the commit, results stay in locals, so a failure in `work`, finish or the counting leaves
// records_, counts_ and the published infos untouched.
Expected<std::shared_ptr<const StoreChanges>, Error> RoomStore::write(const WriteWork& work) {
  std::lock_guard lock(write_mutex_);
  std::vector<RoomInfoUpdate> updates;
  StoreChanges changes;
  RoomCountsByRoom counted;
  auto written = store_->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    RoomStoreWriter writer(tx, &records_);
    if (auto done = work(writer); !done)
      return done;
    auto computed = writer.finish();
    if (!computed)
      return unexpected(std::move(computed.error()));
    updates = std::move(*computed);
    // The counts are worked out while the events are at hand, in the same transaction.
    auto recounted =
        counter_.count_changed(tx, writer, reshaped_rooms(updates),
                               [this](std::string_view room_id) { return counts(room_id); });
    if (!recounted)
      return unexpected(std::move(recounted.error()));
    counted = std::move(*recounted);
    // Taken last because count_changed still gets the writer, and moved out because the writer
    // ends with this callback.
    changes = std::move(writer.changes());
    return Unit{};
  });
  if (!written) {
    counter_.forget_rules();
    return unexpected(std::move(written.error()));
  }
  // Committed: the records written are now the table's (every record the writer touched is
  // in an update).
  for (const auto& update : updates)
    records_.insert_or_assign(update.record.room_id, update.record);
  {
    // Counts go in before `publish`, so a subscriber woken by the changes finds them. The lock's
    // scope must end first: `publish` takes the same non-recursive mutex.
    std::lock_guard index_lock(index_mutex_);
    for (auto& [room_id, counts] : counted)
      counts_.insert_or_assign(room_id, counts);
  }
  publish(std::move(updates), changes);
  // write_mutex_ is still held, so this is the value just published, not a later write's.
  return changes_.get();
}

void RoomStore::publish(std::vector<RoomInfoUpdate> updates, StoreChanges& changes) {
  changes.rooms.clear();
  {
    std::lock_guard lock(index_mutex_);
    // One batch keeps the write's diffs together. current_ gets the same edits in the same order,
    // which keeps the places in index_ valid for both vectors.
    infos_.batch([&](VectorEditor<RoomInfo>& editor) {
      for (auto& update : updates) {
        const auto found = index_.find(update.record.room_id);
        if (found == index_.end()) {
          if (!update.info)
            continue;  // a room is listed once its info was computed
          changes.rooms.insert(update.info->room_id);
          // The size before the push is the new room's place: 2 when two rooms are listed. The
          // info is moved into the editor last, after its id and copy were taken.
          index_.emplace(update.info->room_id, current_.size());
          current_.push_back(*update.info);
          editor.push_back(std::move(*update.info));
          continue;
        }
        RoomInfo info = update.info ? std::move(*update.info)
                                    : with_record(current_[found->second], update.record);
        // An equal info gives no diff and leaves the room out of changes.rooms, even if some of
        // its state changed.
        if (current_[found->second] != info) {
          changes.rooms.insert(info.room_id);
          current_[found->second] = info;
          editor.set(found->second, std::move(info));
        }
      }
    });
  }
  // Numbered after the commit, so a failed write uses up no number.
  changes.sequence = ++sequence_;
  auto published = std::make_shared<const StoreChanges>(std::move(changes));
  std::lock_guard lock(followers_mutex_);
  changes_.set(published);
  // Followers are held weakly: a dropped subscriber takes its queue along, and its entry is swept
  // out at the next write.
  std::erase_if(followers_, [](const auto& weak) { return weak.expired(); });
  const auto same = [&published] { return published; };
  for (const auto& weak : followers_) {
    if (auto queue = weak.lock())
      queue->push(published, std::numeric_limits<std::size_t>::max(), same);
  }
}

// Closes the queues of subscribers that outlive the store, as no further write can reach them.
RoomStore::~RoomStore() {
  std::lock_guard lock(followers_mutex_);
  for (const auto& weak : followers_) {
    if (auto queue = weak.lock())
      queue->close();
  }
}

// The current value is read and the queue registered under one lock: a follower joining after
// write 7 gets 7, then 8. The subscriber owns the queue.
ValueSubscriber<std::shared_ptr<const StoreChanges>> RoomStore::follow_every_change() {
  std::lock_guard lock(followers_mutex_);
  auto queue =
      std::make_shared<observable_detail::SubscriberQueue<std::shared_ptr<const StoreChanges>>>(
          changes_.get());
  followers_.push_back(queue);
  return ValueSubscriber<std::shared_ptr<const StoreChanges>>(std::move(queue));
}

}  // namespace halvorsine::sdk::rooms
