#include "sdk/rooms/room_counter.hpp"

#include "sdk/room_list/room_counting.hpp"
#include "sdk/rooms/account_data_table.hpp"
#include "sdk/rooms/membership.hpp"
#include "sdk/rooms/room_record.hpp"

namespace halvorsine::sdk::rooms {
namespace {

Expected<std::set<std::string>, Error> every_room(store::StoreTransaction& tx) {
  auto ids = room_ids(tx);
  if (!ids)
    return unexpected(std::move(ids.error()));
  return std::set<std::string>(ids->begin(), ids->end());
}

// The state a count reads: the user's own member event (the display name that mentions match)
// and the power levels (who may notify the room).
bool shapes_counts(const StateEventKey& event, std::string_view user) {
  return (event.type == "m.room.member" && event.state_key == user) ||
         event.type == "m.room.power_levels";
}

// A joined room that only received new events: its counts from them and the held ones, none
// when it is to be counted from its cached events.
Expected<std::optional<RoomCounts>, Error> count_from_appended(
    store::StoreTransaction& tx, const RoomRecord& record,
    const std::map<std::string, std::size_t, std::less<>>& appended, const HeldCounts& held,
    const push::PushRuleSet& rules, const std::string& user) {
  const auto count = appended.find(record.room_id);
  if (count == appended.end() || record.membership != Membership::join || !held)
    return std::optional<RoomCounts>();
  const auto before = held(record.room_id);
  if (!before)
    return std::optional<RoomCounts>();
  return room_list::count_appended(tx, record.room_id, record.joined_member_count, *before,
                                   count->second, rules, user);
}

}  // namespace

Expected<Unit, Error> RoomCounter::load(store::StoreTransaction& tx) {
  auto stored = counted_user(tx);
  if (!stored)
    return unexpected(std::move(stored.error()));
  user_ = std::move(*stored);
  return Unit{};
}

Expected<const push::PushRuleSet*, Error> RoomCounter::rules(store::StoreTransaction& tx,
                                                             bool changed) {
  if (!rules_ || changed) {
    auto event = get_account_data(tx, "m.push_rules");
    if (!event)
      return unexpected(std::move(event.error()));
    rules_ = *event ? push::push_rules_from_event(**event) : push::PushRuleSet{};
  }
  return &*rules_;
}

Expected<RoomCountsByRoom, Error> RoomCounter::count_rooms(
    store::StoreTransaction& tx, const std::set<std::string>& room_ids, const std::string& user,
    const std::map<std::string, std::size_t, std::less<>>& appended, const HeldCounts& held,
    const RoomStoreWriter* write) {
  RoomCountsByRoom counted;
  auto rule_set = rules(tx, false);
  if (!rule_set)
    return unexpected(std::move(rule_set.error()));
  for (const auto& room_id : room_ids) {
    // The write holds the records it just wrote: no need to read and open them again.
    const RoomRecord* held_record = write ? write->held_record(room_id) : nullptr;
    auto record = held_record ? Expected<std::optional<RoomRecord>, Error>(*held_record)
                              : get_room_record(tx, room_id);
    if (!record)
      return unexpected(std::move(record.error()));
    if (!*record)
      continue;
    if (auto added = count_from_appended(tx, **record, appended, held, **rule_set, user); !added) {
      return unexpected(std::move(added.error()));
    } else if (*added) {
      if (auto written = put_room_counts(tx, room_id, **added); !written)
        return unexpected(std::move(written.error()));
      counted.emplace(room_id, **added);
      continue;
    }
    // Only joined rooms have unread counts; the others only their last activity.
    auto counts =
        (*record)->membership == Membership::join
            ? room_list::count_room(tx, room_id, (*record)->joined_member_count, **rule_set, user)
            : room_list::count_activity(tx, room_id);
    if (!counts)
      return unexpected(std::move(counts.error()));
    if (auto written = put_room_counts(tx, room_id, *counts); !written)
      return unexpected(std::move(written.error()));
    counted.emplace(room_id, *counts);
  }
  return counted;
}

Expected<RoomCountsByRoom, Error> RoomCounter::count_missing(store::StoreTransaction& tx,
                                                             const std::string& own_user_id,
                                                             const RoomCountsByRoom& held) {
  auto rooms = every_room(tx);
  if (!rooms)
    return unexpected(std::move(rooms.error()));
  if (user_ == own_user_id)
    std::erase_if(*rooms, [&](const std::string& id) { return held.contains(id); });
  if (auto written = set_counted_user(tx, own_user_id); !written)
    return unexpected(std::move(written.error()));
  return count_rooms(tx, *rooms, own_user_id);
}

Expected<RoomCountsByRoom, Error> RoomCounter::count_changed(store::StoreTransaction& tx,
                                                             const RoomStoreWriter& write,
                                                             const std::set<std::string>& reshaped,
                                                             const HeldCounts& held) {
  if (!user_)
    return RoomCountsByRoom{};
  const auto& changes = write.changes();
  const bool rules_changed = changes.account_data.contains("m.push_rules");
  if (auto read = rules(tx, rules_changed); !read)
    return unexpected(std::move(read.error()));
  std::set<std::string> rooms = reshaped;
  std::map<std::string, std::size_t, std::less<>> appended;
  if (rules_changed) {
    auto every = every_room(tx);
    if (!every)
      return unexpected(std::move(every.error()));
    rooms = std::move(*every);
  } else {
    rooms.insert(changes.rewritten_timelines.begin(), changes.rewritten_timelines.end());
    for (const auto& [room_id, readers] : write.receipt_readers()) {
      if (readers.contains(*user_))
        rooms.insert(room_id);
    }
    for (const auto& event : changes.state_events) {
      if (shapes_counts(event, *user_))
        rooms.insert(event.room_id);
    }
    // A joined room falls back on what its invitation left when its full state lacks an event.
    rooms.insert(write.stripped_state_changes().begin(), write.stripped_state_changes().end());
    // What else changed in a room needs its cached events read; new events alone may not.
    for (const auto& [room_id, added] : changes.timelines) {
      if (!added.gap && !rooms.contains(room_id))
        appended.emplace(room_id, added.event_count);
      rooms.insert(room_id);
    }
  }
  return count_rooms(tx, rooms, *user_, appended, held, &write);
}

}  // namespace halvorsine::sdk::rooms
