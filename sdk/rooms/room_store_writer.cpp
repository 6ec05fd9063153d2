/*
 * Turns what sync received into writes on the room tables within one transaction, noting along the
 * way what changed. Changes to a room's record gather on a copy in `records_` and reach the table
 * only in `finish()`, while events, account data and receipts are written to their tables at once.
 * `recompute_` and `direct_changed_` collect which rooms need their info built anew; `changes_`
 * collects what to report. `finish()` writes the records, then builds the infos from the tables,
 * so a setter called after it would have its record change lost.
 */
#include "sdk/rooms/room_store_writer.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sdk/rooms/account_data_table.hpp"
#include "sdk/rooms/direct_targets.hpp"
#include "sdk/rooms/event_cache_table.hpp"
#include "sdk/rooms/json_integer.hpp"
#include "sdk/rooms/receipt_table.hpp"
#include "sdk/rooms/room_info_builder.hpp"
#include "sdk/rooms/room_state_table.hpp"

namespace halvorsine::sdk::rooms {
namespace {

using nlohmann::json;

// Room account data that goes into `RoomInfo`.
bool shapes_room_info(std::string_view type) {
  // The other types are stored and reported without marking the room. A type that
  // `build_room_info` comes to depend on must be added here, or the info stays stale until
  // something else marks the room.
  return type == "m.tag" || type == "m.marked_unread" || type == "com.famedly.marked_unread";
}

// Null stands alike for a non-object, a missing key and a value that is no string; an empty string
// is found and gives a non-null pointer. The pointer aims into `object`, so it must not outlive
// it.
const std::string* string_member(const json& object, const char* key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                     : nullptr;
}

std::optional<std::uint64_t> unsigned_member(const json& object, const char* key) {
  if (!object.is_object())
    return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end())
    return std::nullopt;
  return non_negative_integer(*found);
}

// Received text may hold anything; what cannot be written as UTF-8 is replaced, not thrown.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Expected<std::optional<RoomRecord>, Error> RoomStoreWriter::stored_record(
    std::string_view room_id) {
  // With a snapshot given, a room missing from it counts as new and the table is not asked. An
  // incomplete snapshot would thus make `record()` start a known room from a blank record.
  if (!stored_)
    return get_room_record(tx_, room_id);
  const auto found = stored_->find(room_id);
  if (found == stored_->end())
    return std::optional<RoomRecord>();
  return std::optional<RoomRecord>(found->second);
}

const RoomRecord* RoomStoreWriter::held_record(std::string_view room_id) const {
  // `records_` comes first because its copy carries this write's changes, while `stored_` still
  // shows the room as the transaction began.
  if (const auto written = records_.find(room_id); written != records_.end())
    return &written->second;
  if (!stored_)
    return nullptr;
  const auto found = stored_->find(room_id);
  return found != stored_->end() ? &found->second : nullptr;
}

// The first call for a room copies its record into `records_`; later calls return that same entry,
// so changes from several setters add up. Having an entry is enough for `finish()` to write the
// record, even if the caller changes nothing.
Expected<RoomRecord*, Error> RoomStoreWriter::record(std::string_view room_id) {
  auto found = records_.find(room_id);
  if (found == records_.end()) {
    auto stored = stored_record(room_id);
    if (!stored)
      return unexpected(std::move(stored.error()));
    // `set_membership()` needs this later to tell a new room from a known one, which the entry in
    // `records_` no longer shows.
    if (*stored)
      stored_rooms_.insert(std::string(room_id));
    RoomRecord fresh;
    fresh.room_id = std::string(room_id);
    found = records_.emplace(std::string(room_id), stored->value_or(std::move(fresh))).first;
  }
  return &found->second;
}

Expected<Unit, Error> RoomStoreWriter::set_membership(std::string_view room_id,
                                                      Membership membership) {
  auto room = record(room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  // Read before the assignment, since the pointer refers to the live entry and the old value is
  // gone afterwards.
  const auto before = (*room)->membership;
  (*room)->membership = membership;
  // A new room starts with the default membership, which may equal the one being set. Comparing
  // values alone would then leave the room without an info.
  if (before != membership || !stored_rooms_.contains(room_id))
    recompute_.insert(std::string(room_id));
  // Once joined, the full state stands for the room; the invite's stripped state goes.
  const bool was_stripped = before == Membership::invite || before == Membership::knock;
  // Only the step from invite or knock to join clears. A second join in the same write finds
  // `before` already at join and does nothing more.
  if (membership == Membership::join && was_stripped)
    return clear_stripped_state(room_id);
  return Unit{};
}

Expected<Unit, Error> RoomStoreWriter::update_summary(std::string_view room_id,
                                                      const json& summary) {
  // Returning before `record()` keeps a malformed summary from creating the room.
  if (!summary.is_object())
    return Unit{};
  auto room = record(room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  // An array replaces the whole list, so an empty one leaves no heroes; a missing or non-array
  // field keeps the old list. The counts below do not mark the room, as `finish()` passes them on
  // with the record alone.
  if (const auto heroes = summary.find("m.heroes"); heroes != summary.end() && heroes->is_array()) {
    recompute_.insert(std::string(room_id));  // the heroes' names come from the state
    (*room)->heroes.clear();
    for (const auto& hero : *heroes) {
      if (hero.is_string())
        (*room)->heroes.push_back(hero.get<std::string>());
    }
  }
  if (auto joined = unsigned_member(summary, "m.joined_member_count"))
    (*room)->joined_member_count = joined;
  if (auto invited = unsigned_member(summary, "m.invited_member_count"))
    (*room)->invited_member_count = invited;
  return Unit{};
}

Expected<Unit, Error> RoomStoreWriter::set_unread(std::string_view room_id, UnreadCounts counts) {
  auto room = record(room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  (*room)->unread = counts;
  return Unit{};
}

// Replaces the whole map: a thread absent from `counts` loses the count it had.
Expected<Unit, Error> RoomStoreWriter::set_thread_unread(
    std::string_view room_id, std::map<std::string, UnreadCounts> counts) {
  auto room = record(room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  (*room)->thread_unread = std::move(counts);
  return Unit{};
}

Expected<Unit, Error> RoomStoreWriter::put_state_event(std::string_view room_id,
                                                       const json& event) {
  const auto* type = string_member(event, "type");
  const auto* state_key = string_member(event, "state_key");
  // An empty state key is a valid one and passes, because only the pointer is tested, not the
  // text.
  if (!type || !state_key)
    return Unit{};
  // A response may repeat an event the store already holds (a busy room's syncs bring the
  // sender's membership again and again). That changes nothing, and reporting it would have
  // every follower of state changes read the room's state anew, from the server too.
  auto same = holds_state_event(room_id, *type, *state_key, event);
  if (!same)
    return unexpected(std::move(same.error()));
  if (*same)
    return Unit{};
  // The `rooms::` prefix is needed: inside the class, the member of the same name hides the table
  // function.
  if (auto written =
          rooms::put_state_event(tx_, StateSet::full, room_id, *type, *state_key, dump(event));
      !written) {
    return written;
  }
  changes_.state.insert(std::string(room_id));
  changes_.state_events.push_back({std::string(room_id), *type, *state_key});
  recompute_.insert(std::string(room_id));
  return Unit{};
}

Expected<bool, Error> RoomStoreWriter::holds_state_event(std::string_view room_id,
                                                         std::string_view type,
                                                         std::string_view state_key,
                                                         const json& event) {
  const auto* event_id = string_member(event, "event_id");
  // Without an id nothing proves the two events are the same, so the answer is no and the event
  // gets written.
  if (!event_id)
    return false;
  auto stored = get_state_event(tx_, StateSet::full, room_id, type, state_key);
  if (!stored)
    return unexpected(std::move(stored.error()));
  if (!*stored)
    return false;
  // With `false` a parse failure gives a discarded value instead of throwing. `string_member` then
  // finds no id in it, so unreadable stored text counts as different and is overwritten.
  const auto held = json::parse(**stored, nullptr, false);
  const auto* held_id = string_member(held, "event_id");
  if (!held_id || *held_id != *event_id)
    return false;
  // A redaction keeps the id and strips the content: that is a change to store.
  const auto held_content = held.find("content");
  const auto content = event.find("content");
  // Settles the cases where a side has no content, before both iterators are dereferenced: neither
  // having one counts as the same, just one having it as a change.
  if (held_content == held.end() || content == event.end())
    return held_content == held.end() && content == event.end();
  // Compares parsed values, so key order and spacing do not matter. With equal ids, held content
  // {"name":"A"} against a received {} gives false, and the redacted copy is stored. A difference
  // in other fields, such as `unsigned`, is not looked at.
  return *held_content == *content;
}

Expected<Unit, Error> RoomStoreWriter::replace_stripped_state(std::string_view room_id,
                                                              const json& events) {
  // Clearing first drops old events whose type and key the new list does not repeat. It also notes
  // the change and marks the room, so the loop below need not.
  if (auto cleared = clear_stripped_state(room_id); !cleared)
    return cleared;
  if (!events.is_array())
    return Unit{};
  for (const auto& event : events) {
    const auto* type = string_member(event, "type");
    const auto* state_key = string_member(event, "state_key");
    if (!type || !state_key)
      continue;
    if (auto written = rooms::put_state_event(tx_, StateSet::stripped, room_id, *type, *state_key,
                                              dump(event));
        !written) {
      return written;
    }
  }
  return Unit{};
}

// Notes the change and marks the room even when there was no stripped state to remove.
Expected<Unit, Error> RoomStoreWriter::clear_stripped_state(std::string_view room_id) {
  if (auto cleared = clear_state(tx_, StateSet::stripped, room_id); !cleared)
    return cleared;
  changes_.state.insert(std::string(room_id));
  stripped_changed_.insert(std::string(room_id));
  recompute_.insert(std::string(room_id));
  return Unit{};
}

Expected<std::optional<std::string>, Error> RoomStoreWriter::state_event(
    std::string_view room_id, std::string_view type, std::string_view state_key) {
  return get_state_event(tx_, StateSet::full, room_id, type, state_key);
}

Expected<Unit, Error> RoomStoreWriter::append_timeline(
    std::string_view room_id, const json& events, bool limited,
    const std::optional<std::string>& prev_batch) {
  auto room = record(room_id);
  if (!room)
    return unexpected(std::move(room.error()));
  auto newest = newest_position(tx_, room_id);
  if (!newest)
    return unexpected(std::move(newest.error()));
  // `*newest` tests whether the room has items and `**newest` is the position, so a newest
  // position of 0 still counts as an item. With newest position p and stride S, new items get p +
  // S, p + 2S and so on; an empty room starts at 0.
  std::int64_t next = *newest ? **newest + kTimelineStride : 0;
  TimelineAppend append{next, 0, false};

  bool first = true;
  // Catches repeats within the chunk, which matters most for an empty room, where the table lookup
  // is skipped: events A, A, B store A and B, and the count is 2.
  std::set<std::string, std::less<>> in_this_chunk;
  // Sets the position itself, so the 0 in the items passed in is only a placeholder.
  const auto add_item = [&](TimelineItem item) -> Expected<Unit, Error> {
    item.position = next;
    next += kTimelineStride;
    return insert_timeline_item(tx_, room_id, item);
  };
  // Anything but an array is read as an empty list, yet the code after the loop still runs and may
  // store a gap.
  for (const auto& event : events.is_array() ? events : json::array()) {
    const auto* event_id = string_member(event, "event_id");
    if (!event_id || !event.contains("type"))
      continue;
    // A room without cached items has no event to look up (the case of a whole initial sync).
    bool known = in_this_chunk.contains(*event_id);
    if (!known && *newest) {
      auto cached = has_cached_event(tx_, room_id, *event_id);
      if (!cached)
        return unexpected(std::move(cached.error()));
      known = *cached;
    }
    // A known first event means the chunk joins on to the cache, with nothing missing between.
    // With A and B cached, a limited chunk B, C stores only C; a limited chunk D, E stores a gap,
    // D and E.
    if (first && limited && prev_batch && !known) {
      if (auto added = add_item({0, TimelineItem::Kind::gap, {}, *prev_batch}); !added)
        return added;
      append.gap = true;
    }
    // Set before known events are skipped, so that a gap can stand only before the first usable
    // event. Events without an id or type do not reach this line and leave the choice to the next
    // one.
    first = false;
    if (known)
      continue;
    if (auto added = add_item({0, TimelineItem::Kind::event, *event_id, dump(event)}); !added)
      return added;
    in_this_chunk.insert(*event_id);
    ++append.event_count;
    (*room)->latest_event_id = *event_id;
    if (auto ts = unsigned_member(event, "origin_server_ts"))
      (*room)->latest_event_ts = ts;
  }
  // A limited timeline without events still tells that events are missing.
  if (first && limited && prev_batch) {
    if (auto added = add_item({0, TimelineItem::Kind::gap, {}, *prev_batch}); !added)
      return added;
    append.gap = true;
  }
  if (append.event_count > 0 || append.gap) {
    // Several appends to one room in a write merge into one note. A note without events or gap was
    // just created, so only then is the position taken: appends of 2 events from p and 1 from p +
    // 2S give first position p and count 3.
    auto& noted = changes_.timelines[std::string(room_id)];
    if (noted.event_count == 0 && !noted.gap)
      noted.first_position = append.first_position;
    noted.event_count += append.event_count;
    noted.gap = noted.gap || append.gap;
  }
  return Unit{};
}

Expected<Unit, Error> RoomStoreWriter::rewrite_cached_event(std::string_view room_id,
                                                            std::string_view event_id,
                                                            std::string_view payload) {
  auto replaced = replace_cached_event(tx_, room_id, event_id, payload);
  if (!replaced)
    return unexpected(std::move(replaced.error()));
  // An event the room does not cache leaves no note, so followers are not told of a rewrite that
  // did not happen.
  if (*replaced)
    changes_.rewritten_timelines.emplace(room_id);
  return Unit{};
}

Expected<Unit, Error> RoomStoreWriter::put_account_data(const json& event) {
  const auto* type = string_member(event, "type");
  if (!type)
    return Unit{};
  if (auto written = rooms::put_account_data(tx_, *type, dump(event)); !written)
    return written;
  changes_.account_data.insert(*type);
  // Stays set once an `m.direct` event has come, whatever account data follows, and widens the
  // recompute from the marked rooms to all known ones.
  direct_changed_ = direct_changed_ || *type == "m.direct";
  return Unit{};
}

Expected<Unit, Error> RoomStoreWriter::put_room_account_data(std::string_view room_id,
                                                             const json& event) {
  const auto* type = string_member(event, "type");
  if (!type)
    return Unit{};
  if (auto written = rooms::put_room_account_data(tx_, room_id, *type, dump(event)); !written)
    return written;
  changes_.room_account_data[std::string(room_id)].insert(*type);
  if (shapes_room_info(*type))
    recompute_.insert(std::string(room_id));
  return Unit{};
}

// Content nests by event id, receipt type and user id: {"$e":{"m.read":{"@u":{"ts":5}}}} stores
// one receipt of @u on $e with time 5. A level that is not an object is skipped without losing its
// siblings.
Expected<Unit, Error> RoomStoreWriter::put_receipts(std::string_view room_id, const json& event) {
  const auto content = event.is_object() ? event.find("content") : event.end();
  if (!event.is_object() || content == event.end() || !content->is_object())
    return Unit{};
  bool any = false;
  std::set<std::string, std::less<>>* readers = nullptr;
  for (const auto& [event_id, by_type] : content->items()) {
    if (!by_type.is_object())
      continue;
    for (const auto& [receipt_type, by_user] : by_type.items()) {
      if (!by_user.is_object())
        continue;
      for (const auto& [user_id, details] : by_user.items()) {
        // The thread id stays empty unless the details name one. Details that are not an object
        // still give a receipt, without time or thread.
        Receipt receipt{receipt_type, "", user_id, event_id, unsigned_member(details, "ts")};
        if (const auto* thread = string_member(details, "thread_id"))
          receipt.thread_id = *thread;
        if (auto written = put_receipt(tx_, room_id, receipt); !written)
          return written;
        any = true;
        // Looked up only once a receipt has been stored, so a room without any gets no entry. The
        // pointer stays valid through the loops, as map entries do not move.
        if (!readers)
          readers = &receipt_readers_[std::string(room_id)];
        readers->insert(user_id);
      }
    }
  }
  if (any)
    changes_.receipts.insert(std::string(room_id));
  return Unit{};
}

void RoomStoreWriter::set_typing(std::string_view room_id, std::vector<std::string> user_ids) {
  // Typing goes into the change notes only, not into a table. An empty list still makes an entry,
  // which is how the end of typing is reported.
  changes_.typing[std::string(room_id)] = std::move(user_ids);
}

// The result is sorted and free of repeats, coming from a set either way; `finish()` relies on
// that order for its binary search.
Expected<std::vector<std::string>, Error> RoomStoreWriter::rooms_to_recompute() {
  if (!direct_changed_)
    return std::vector<std::string>(recompute_.begin(), recompute_.end());
  // Any room may have become or stopped being a direct chat.
  std::set<std::string> every;
  if (stored_) {
    for (const auto& [room_id, room] : *stored_)
      every.insert(room_id);
  } else {
    auto all = room_ids(tx_);
    if (!all)
      return unexpected(std::move(all.error()));
    every.insert(all->begin(), all->end());
  }
  // Adds rooms marked in this write that the snapshot lacks because they are new.
  every.insert(recompute_.begin(), recompute_.end());
  return std::vector<std::string>(every.begin(), every.end());
}

Expected<std::vector<RoomInfoUpdate>, Error> RoomStoreWriter::finish() {
  for (const auto& [room_id, room] : records_) {
    if (auto written = put_room_record(tx_, room); !written)
      return unexpected(std::move(written.error()));
  }
  // Read through the transaction after the setters have run, so an `m.direct` event stored by this
  // write already counts. It is needed even when unchanged, since each info built below depends on
  // it.
  auto direct_event = get_account_data(tx_, "m.direct");
  if (!direct_event)
    return unexpected(std::move(direct_event.error()));
  const DirectTargets direct =
      *direct_event ? direct_targets_from_event(**direct_event) : DirectTargets{};

  auto rooms = rooms_to_recompute();
  if (!rooms)
    return unexpected(std::move(rooms.error()));
  std::vector<RoomInfoUpdate> updates;
  // An upper bound, as a room in both groups gets one update: 3 records and 2 rooms to recompute,
  // one of them shared, give at most 4.
  updates.reserve(records_.size() + rooms->size());
  // Rooms where only record values changed (timeline, unread counts, member counts): their
  // info is updated from the record, without reading the state again.
  for (const auto& [room_id, room] : records_) {
    if (!std::binary_search(rooms->begin(), rooms->end(), room_id))
      updates.push_back({room, std::nullopt});
  }
  for (const auto& room_id : *rooms) {
    std::optional<RoomRecord> room;
    // The held copy wins over `stored_record()`, which with a snapshot would give the record
    // without this write's changes.
    if (const auto held = records_.find(room_id); held != records_.end()) {
      room = held->second;
    } else {
      auto stored = stored_record(room_id);
      if (!stored)
        return unexpected(std::move(stored.error()));
      room = std::move(*stored);
    }
    if (!room)
      continue;  // state or account data of a room sync never listed: no info yet
    auto info = build_room_info(tx_, *room, direct);
    if (!info)
      return unexpected(std::move(info.error()));
    // The record is moved only now, because `build_room_info` above still had to read it.
    updates.push_back({std::move(*room), std::move(*info)});
  }
  return updates;
}

}  // namespace halvorsine::sdk::rooms
