/*
 * Works out what the room list shows beyond the basic room data: the direct-chat partner, the
 * unread counts and the latest activity. Each step fills only what it can settle and leaves the
 * rest as it was, with `counts_set` telling whether the counts are to be used. Only the partner
 * step reads the store; the other two work from figures already in the list item. The batch form
 * does the same for many rooms on the blocking pool and returns the results by room id.
 */
#include "core/room_list/room_list_extras.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/room_list/member_label.hpp"
#include "core/room_list/room_summary.hpp"
#include "core/room_list/unread_scan.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/push/push_evaluator.hpp"
#include "sdk/room_list/room_list_service.hpp"

namespace halvorsine::room_list {
namespace {

using nlohmann::json;
using sdk::rooms::Membership;

constexpr std::size_t kConcurrentExtras = 16;

// The inviter of a direct-chat invitation: the sender of the user's own member event when it
// says `is_direct`.
std::optional<std::string> direct_inviter(sdk::rooms::RoomStore& store, const std::string& room_id,
                                          const std::string& own_user_id) {
  auto text = store.state_event(room_id, "m.room.member", own_user_id);
  if (!text || !*text)
    return std::nullopt;
  // Parsing runs with exceptions off, so malformed text gives a discarded value instead of a
  // throw.
  const auto event = json::parse(**text, nullptr, false);
  const json* is_direct = sdk::push::event_property(event, "content.is_direct");
  if (!is_direct || *is_direct != true)
    return std::nullopt;
  return json_pointer_str(event, "/sender");
}

void fill_direct_partner(sdk::rooms::RoomStore& store, const sdk::room_list::RoomListItem& room,
                         const std::string& own_user_id, RoomListExtras& extras) {
  const auto& info = room.info;
  std::optional<std::string> candidate;
  // For an invitation only the inviter counts: when the member event is not marked direct there is
  // no partner, even if `direct_targets` has entries.
  if (info.membership == Membership::invite)
    candidate = direct_inviter(store, info.room_id, own_user_id);
  else if (!info.direct_targets.empty())
    candidate = info.direct_targets.front();
  if (!candidate)
    return;
  // Set before any name is looked up, so the partner's id is there even when neither the members
  // nor the heroes know the user.
  extras.dm_user_id = candidate;
  if (client::parse_user_id(*candidate)) {
    if (auto members = store.members(info.room_id)) {
      if (const auto* member = find_member(*members, *candidate)) {
        extras.dm_user_name = member_display_label(*member, *members);
        extras.dm_user_avatar = member->avatar_url;
        return;
      }
    }
  }
  // The fallback when the stored members do not have the partner. The name is the hero's own
  // display name, without the user id that `member_display_label` adds for namesakes.
  for (const auto& hero : info.heroes) {
    if (hero.user_id == *candidate) {
      extras.dm_user_name = hero.display_name;
      extras.dm_user_avatar = hero.avatar_url;
      return;
    }
  }
}

// The unread counts, from what the store counted when the room's events were stored. A room
// without counts keeps its own.
void fill_counts(const sdk::room_list::RoomListItem& room, RoomListExtras& extras) {
  const auto& info = room.info;
  if (info.membership != Membership::join)
    return;
  // A muted room leaves the counts at their initial values but marks them as set, which differs
  // from returning with nothing settled.
  if (room_is_muted(room)) {
    extras.counts_set = true;
    return;
  }
  const bool encrypted = info.encryption == sdk::rooms::EncryptionState::encrypted;
  // An encrypted room takes the larger of two figures: 2 here and 5 in `room.unread` give 5, while
  // an unencrypted room stays at 2.
  std::uint64_t n = info.unread.notification_count;
  if (encrypted)
    n = std::max(n, room.unread.notifications);
  // No unread messages counts as read only together with a read receipt; without one the scan
  // below decides. With n = 3, a room read to the end shows 3 if encrypted and 0 if not.
  if (room.unread.messages == 0 && room.unread.has_read_receipt) {
    extras.counts_set = true;
    extras.notification_count = encrypted ? n : 0;
    return;
  }
  if (!room.counts || !room.counts->scanned)
    return;
  const auto& counts = *room.counts;
  extras.counts_set = true;
  extras.mention_count = counts.scan_mentions;
  // With 4 from the scan and n = 6, a found boundary gives 6 in an encrypted room and 4 in an
  // unencrypted one. Without the boundary the scan's count is not used, and both give 6.
  extras.notification_count =
      counts.boundary_found
          ? (encrypted ? std::max(counts.scan_notifications, n) : counts.scan_notifications)
          : n;
}

// The newest event time the counts noted, never later than now: of the events the scan read when
// it read them for the counts above, else of the last few cached items.
void fill_latest_activity(const sdk::room_list::RoomListItem& room, RoomListExtras& extras) {
  if (!room.counts)
    return;
  // Repeats the conditions under which `fill_counts` reaches the scanned counts; the two must
  // change together, or the time and the counts would come from different events.
  const bool scanned = room.info.membership == Membership::join && room.counts->scanned &&
                       !room_is_muted(room) &&
                       !(room.unread.messages == 0 && room.unread.has_read_receipt);
  const auto time = scanned ? room.counts->scanned_activity : room.counts->recent_activity;
  if (!time)
    return;
  const auto now =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  // Event times come from the sending side, whose clock may run ahead: an event stamped an hour in
  // the future counts as now.
  extras.latest_activity = std::min(*time, now);
}

RoomListExtras extras_of(sdk::rooms::RoomStore& store, const sdk::room_list::RoomListItem& room,
                         const std::string& own_user_id) {
  RoomListExtras extras;
  fill_direct_partner(store, room, own_user_id, extras);
  fill_counts(room, extras);
  fill_latest_activity(room, extras);
  return extras;
}

}  // namespace

RoomListExtras room_list_extras(sdk::rooms::RoomStore& store,
                                const sdk::room_list::RoomListItem& room,
                                const std::string& own_user_id) {
  return extras_of(store, room, own_user_id);
}

boost::asio::awaitable<std::map<std::string, RoomListExtras>> room_list_extras_batch(
    std::shared_ptr<sdk::rooms::RoomStore> store, std::vector<sdk::room_list::RoomListItem> rooms,
    std::string own_user_id) {
  std::map<std::string, RoomListExtras> by_room;
  if (rooms.empty() || !store)
    co_return by_room;  // a closed store: the rooms keep their own counts
  // Sized up front so that each index writes only its own slot; the workers need no lock, and the
  // map is filled after they are done.
  std::vector<RoomListExtras> results(rooms.size());
  // Captures by reference, which holds because the store, rooms, results and this callable all
  // live in the coroutine frame until the awaited run ends.
  auto run = [&] {
    sdk::client::for_each_index_on_blocking_pool(
        rooms.size(), kConcurrentExtras, [&](std::size_t i) {
          results[i] = extras_of(*store, rooms[i], own_user_id);
          return true;
        });
    return true;
  };
  co_await sdk::client::run_blocking(run);
  // Should a room id occur twice in `rooms`, the later entry replaces the earlier one.
  for (std::size_t i = 0; i < rooms.size(); ++i)
    by_room[rooms[i].room_id()] = std::move(results[i]);
  co_return by_room;
}

}  // namespace halvorsine::room_list
