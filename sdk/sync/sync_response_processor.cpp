/*
 * Walks the JSON of a sync response and turns each part into calls on the store writer. Control
 * runs from `apply_sync_response` to the rooms, section by section, then to the global account
 * data and last to the encryption parts. Reads of the response go through `member` and
 * `events_of`, which answer null or an empty array for a missing or misshapen part, so the
 * appliers need few checks of their own. The first failed write ends the walk and its error goes
 * up unchanged; undoing the earlier writes is left to the transaction the writer works in.
 */
#include "sdk/sync/sync_response_processor.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "sdk/rooms/json_integer.hpp"
#include "sdk/sync/encryption_inbox.hpp"

namespace halvorsine::sdk::sync {
namespace {

using nlohmann::json;
using rooms::Membership;
using rooms::RoomStoreWriter;

// Lives as long as the program because `events_of` returns a reference to it.
const json kEmptyArray = json::array();

// `object[key]` when `object` is an object holding it, else null.
const json& member(const json& object, const char* key) {
  // Static since it is returned by reference. A null is not an object, so lookups can be nested:
  // without a `content`, asking for `content` and then `membership` gives null again.
  static const json null;
  if (!object.is_object())
    return null;
  // `operator[]` on a const object must not be used with a missing key, hence `find`.
  const auto found = object.find(key);
  return found != object.end() ? *found : null;
}

// The `events` array of a block such as `state` or `timeline`; empty when there is none.
const json& events_of(const json& block) {
  const json& events = member(block, "events");
  return events.is_array() ? events : kEmptyArray;
}

std::optional<std::uint64_t> count_of(const json& counts, const char* key) {
  return rooms::non_negative_integer(member(counts, key));
}

// A missing count becomes 0: `{"notification_count": 2}` gives 2 notifications and 0 highlights.
rooms::UnreadCounts unread_counts(const json& counts) {
  return {count_of(counts, "notification_count").value_or(0),
          count_of(counts, "highlight_count").value_or(0)};
}

// The state the server gives for the end of the timeline, under its stable or earlier name.
const json* state_after_of(const json& room) {
  // The stable name is tried first; the earlier one counts only when the stable one holds no
  // object.
  for (const char* key : {"state_after", "org.matrix.msc4222.state_after"}) {
    const json& block = member(room, key);
    if (block.is_object())
      return &block;
  }
  // Null means the server sent no such block. An empty block is still returned, and then the state
  // events of the timeline are not written as state.
  return nullptr;
}

// The key may be the empty string, as for `m.room.name`, so what counts is that it is a string,
// not what it holds.
bool is_state_event(const json& event) {
  return member(event, "state_key").is_string();
}

// State, timeline and room account data: what joined and left rooms have in common.
Expected<Unit, Error> apply_room_events(RoomStoreWriter& writer, const std::string& room_id,
                                        const json& room) {
  // The `state` block describes the time before the timeline, so it is written first and later
  // events replace its values.
  for (const auto& event : events_of(member(room, "state"))) {
    if (auto written = writer.put_state_event(room_id, event); !written)
      return written;
  }
  const json& timeline = member(room, "timeline");
  const json* state_after = state_after_of(room);
  // With a `state_after` block the timeline's state events go into the timeline only; the block
  // alone gives the room's current state.
  if (!state_after) {
    for (const auto& event : events_of(timeline)) {
      if (!is_state_event(event))
        continue;
      if (auto written = writer.put_state_event(room_id, event); !written)
        return written;
    }
  }
  // Anything but a boolean true counts as not limited, and a `prev_batch` that is not a string as
  // none.
  const json& limited = member(timeline, "limited");
  const json& prev_batch = member(timeline, "prev_batch");
  if (auto appended = writer.append_timeline(
          room_id, events_of(timeline), limited.is_boolean() && limited.get<bool>(),
          prev_batch.is_string() ? std::optional(prev_batch.get<std::string>()) : std::nullopt);
      !appended) {
    return appended;
  }
  if (state_after) {
    for (const auto& event : events_of(*state_after)) {
      if (auto written = writer.put_state_event(room_id, event); !written)
        return written;
    }
  }
  for (const auto& event : events_of(member(room, "account_data"))) {
    if (auto written = writer.put_room_account_data(room_id, event); !written)
      return written;
  }
  return Unit{};
}

// Handles receipts and typing; other ephemeral types are passed over. An event without a type
// compares unequal to both names and is skipped too.
Expected<Unit, Error> apply_ephemeral(RoomStoreWriter& writer, const std::string& room_id,
                                      const json& room) {
  for (const auto& event : events_of(member(room, "ephemeral"))) {
    const json& type = member(event, "type");
    if (type == "m.receipt") {
      if (auto written = writer.put_receipts(room_id, event); !written)
        return written;
    } else if (type == "m.typing") {
      // Holds the whole list of the event. When it names nobody, the empty list is still handed
      // on, which is how typing ends.
      std::vector<std::string> users;
      for (const auto& user : member(member(event, "content"), "user_ids").is_array()
                                  ? member(member(event, "content"), "user_ids")
                                  : kEmptyArray) {
        if (user.is_string())
          users.push_back(user.get<std::string>());
      }
      writer.set_typing(room_id, std::move(users));
    }
  }
  return Unit{};
}

Expected<Unit, Error> apply_joined_room(RoomStoreWriter& writer, const std::string& room_id,
                                        const json& room) {
  if (auto set = writer.set_membership(room_id, Membership::join); !set)
    return set;
  if (auto updated = writer.update_summary(room_id, member(room, "summary")); !updated)
    return updated;
  if (auto applied = apply_room_events(writer, room_id, room); !applied)
    return applied;
  if (auto applied = apply_ephemeral(writer, room_id, room); !applied)
    return applied;
  // Without this block the writer is not called, so a response that leaves the counts out does not
  // reset them to 0. The same goes for the threads below.
  if (const json& counts = member(room, "unread_notifications"); counts.is_object()) {
    if (auto set = writer.set_unread(room_id, unread_counts(counts)); !set)
      return set;
  }
  if (const json& threads = member(room, "unread_thread_notifications"); threads.is_object()) {
    // Collects the counts of all threads in the block so that they reach the writer in one call.
    std::map<std::string, rooms::UnreadCounts> counts;
    for (const auto& [thread, thread_counts] : threads.items())
      counts[thread] = unread_counts(thread_counts);
    if (auto set = writer.set_thread_unread(room_id, std::move(counts)); !set)
      return set;
  }
  return Unit{};
}

// A room in `leave` was left, or the user was banned: the own membership event tells.
Expected<Unit, Error> apply_left_room(RoomStoreWriter& writer, const std::string& room_id,
                                      const json& room, std::string_view own_user_id) {
  if (auto set = writer.set_membership(room_id, Membership::leave); !set)
    return set;
  if (auto applied = apply_room_events(writer, room_id, room); !applied)
    return applied;
  // Read back through the writer rather than from the response, so it covers an own membership
  // event that was just applied from the state, the timeline or `state_after`. It therefore has to
  // follow `apply_room_events`.
  auto own = writer.state_event(room_id, "m.room.member", own_user_id);
  if (!own)
    return unexpected(std::move(own.error()));
  if (*own) {
    // Parses without exceptions: malformed text gives a discarded value, `member` then answers
    // null, and the room stays at `leave`.
    const auto event = json::parse(**own, nullptr, false);
    if (member(member(event, "content"), "membership") == "ban")
      return writer.set_membership(room_id, Membership::ban);
  }
  return Unit{};
}

// Serves invites and knocks, which differ only in the membership and the name of the block. A
// missing block passes an empty array to the replacement.
Expected<Unit, Error> apply_stripped_room(RoomStoreWriter& writer, const std::string& room_id,
                                          const json& room, Membership membership,
                                          const char* state_block) {
  if (auto set = writer.set_membership(room_id, membership); !set)
    return set;
  return writer.replace_stripped_state(room_id, events_of(member(room, state_block)));
}

// Rooms are applied in the order of their row keys, which is the order of the room tables'
// rows: a response over many rooms then walks each table once rather than jumping across it.
template <class Apply>
Expected<Unit, Error> for_each_room(store::StoreTransaction& tx, const json& rooms,
                                    const char* section, Apply&& apply) {
  const json& entries = member(rooms, section);
  if (!entries.is_object())
    return Unit{};
  // Pairs each row key with an iterator into `rooms`, so no room's JSON is copied; `rooms` has to
  // stay unchanged until the loop below ends. The key is computed once per room instead of at each
  // comparison.
  std::vector<std::pair<std::string, json::const_iterator>> ordered;
  ordered.reserve(entries.size());
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    if (entry->is_object())
      ordered.emplace_back(tx.row_key(entry.key()), entry);
  }
  // Compares the keys alone: the default order of pairs would fall back to the iterators on equal
  // keys, and nlohmann's iterators over objects cannot be ordered.
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [row_key, entry] : ordered) {
    if (auto applied = apply(entry.key(), *entry); !applied)
      return applied;
  }
  return Unit{};
}

Expected<Unit, Error> apply_rooms(RoomStoreWriter& writer, const json& rooms,
                                  std::string_view own_user_id) {
  // A room appears in one section; were it in several, the later sections win.
  auto& tx = writer.transaction();
  if (auto applied = for_each_room(tx, rooms, "leave",
                                   [&](const std::string& id, const json& room) {
                                     return apply_left_room(writer, id, room, own_user_id);
                                   });
      !applied) {
    return applied;
  }
  if (auto applied = for_each_room(tx, rooms, "invite",
                                   [&](const std::string& id, const json& room) {
                                     return apply_stripped_room(writer, id, room,
                                                                Membership::invite, "invite_state");
                                   });
      !applied) {
    return applied;
  }
  if (auto applied = for_each_room(tx, rooms, "knock",
                                   [&](const std::string& id, const json& room) {
                                     return apply_stripped_room(writer, id, room, Membership::knock,
                                                                "knock_state");
                                   });
      !applied) {
    return applied;
  }
  return for_each_room(tx, rooms, "join", [&](const std::string& id, const json& room) {
    return apply_joined_room(writer, id, room);
  });
}

// Passes the parts for the encryption layer to the inbox and flags a change when at least one of
// its writers reports one.
Expected<Unit, Error> apply_encryption_parts(RoomStoreWriter& writer, const json& response) {
  auto& tx = writer.transaction();
  bool any = false;
  // Turns a writer's answer into a plain success or failure and keeps its bool in `any`, where a
  // later false does not clear an earlier true.
  const auto note = [&](Expected<bool, Error> written) -> Expected<Unit, Error> {
    if (!written)
      return unexpected(std::move(written.error()));
    any = any || *written;
    return Unit{};
  };
  if (auto done = note(write_to_device_events(tx, events_of(member(response, "to_device"))));
      !done) {
    return done;
  }
  if (auto done = note(write_device_lists(tx, member(response, "device_lists"))); !done)
    return done;
  if (auto done =
          note(write_one_time_key_counts(tx, member(response, "device_one_time_keys_count")));
      !done) {
    return done;
  }
  for (const char* key : {"device_unused_fallback_key_types",
                          "org.matrix.msc2732.device_unused_fallback_key_types"}) {
    const json& types = member(response, key);
    if (!types.is_array())
      continue;
    if (auto done = note(write_unused_fallback_key_types(tx, types)); !done)
      return done;
    // One array is enough: the earlier name is read only when the stable one holds no array. An
    // empty array counts as found and is written.
    break;
  }
  if (any)
    writer.note_encryption_changes();
  return Unit{};
}

}  // namespace

Expected<Unit, Error> apply_sync_response(RoomStoreWriter& writer, const json& response,
                                          std::string_view own_user_id) {
  // Also catches a response that is no object at all, for which `member` answers null.
  if (!member(response, "next_batch").is_string())
    return unexpected(Error::local("the sync response has no `next_batch` token"));
  if (auto applied = apply_rooms(writer, member(response, "rooms"), own_user_id); !applied)
    return applied;
  for (const auto& event : events_of(member(response, "account_data"))) {
    if (auto written = writer.put_account_data(event); !written)
      return written;
  }
  return apply_encryption_parts(writer, response);
}

}  // namespace halvorsine::sdk::sync
