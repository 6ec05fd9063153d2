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
// How many of the newest cached items the last-activity step looks at when no scan read them.
constexpr std::size_t kActivityView = 20;

// The inviter of a direct-chat invitation: the sender of the user's own member event when it
// says `is_direct`.
std::optional<std::string> direct_inviter(sdk::rooms::RoomStore& store, const std::string& room_id,
                                          const std::string& own_user_id) {
  auto text = store.state_event(room_id, "m.room.member", own_user_id);
  if (!text || !*text)
    return std::nullopt;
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
  if (info.membership == Membership::invite)
    candidate = direct_inviter(store, info.room_id, own_user_id);
  else if (!info.direct_targets.empty())
    candidate = info.direct_targets.front();
  if (!candidate)
    return;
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
  for (const auto& hero : info.heroes) {
    if (hero.user_id == *candidate) {
      extras.dm_user_name = hero.display_name;
      extras.dm_user_avatar = hero.avatar_url;
      return;
    }
  }
}

// The unread counts; the scan's input, when it was read, is left in `input` for the last step.
void fill_counts(sdk::rooms::RoomStore& store, const sdk::room_list::RoomListItem& room,
                 const std::string& own_user_id, const sdk::push::PushRuleSet* rules,
                 RoomListExtras& extras, std::optional<UnreadScanInput>& input) {
  const auto& info = room.info;
  if (info.membership != Membership::join)
    return;
  if (room_is_muted(room)) {
    extras.counts_set = true;
    return;
  }
  const bool encrypted = info.encryption == sdk::rooms::EncryptionState::encrypted;
  std::uint64_t n = info.unread.notification_count;
  if (encrypted)
    n = std::max(n, room.unread.notifications);
  if (room.unread.messages == 0 && room.unread.has_read_receipt) {
    extras.counts_set = true;
    extras.notification_count = encrypted ? n : 0;
    return;
  }
  auto loaded = rules ? load_unread_scan_input(store, info, own_user_id, *rules)
                      : load_unread_scan_input(store, info, own_user_id);
  if (!loaded)
    return;
  input = std::move(*loaded);
  const auto scan = unread_scan(*input, kScanBudget);
  extras.counts_set = true;
  extras.mention_count = scan.mentions.size();
  extras.notification_count =
      scan.boundary_found ? (encrypted ? std::max(scan.notifications, n) : scan.notifications) : n;
}

std::optional<std::uint64_t> newest_time(const std::vector<json>& newest_first) {
  const auto now =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  for (const auto& event : newest_first) {
    if (const auto time = event_origin_server_ts(event))
      return std::min(*time, now);
  }
  return std::nullopt;
}

void fill_latest_activity(sdk::rooms::RoomStore& store, const std::string& room_id,
                          const std::optional<UnreadScanInput>& input, RoomListExtras& extras) {
  std::vector<json> newest_first;
  if (input) {
    // The scan's events are parsed already: only the newest time is needed, not a copy.
    for (auto it = input->events.rbegin(); it != input->events.rend(); ++it)
      if (event_origin_server_ts(it->event)) {
        newest_first.push_back({{"origin_server_ts", *event_origin_server_ts(it->event)}});
        break;
      }
  } else if (auto items = store.latest_events(room_id, kActivityView)) {
    for (auto it = items->rbegin(); it != items->rend(); ++it) {
      if (it->is_gap())
        continue;
      newest_first.push_back(json::parse(it->payload, nullptr, false));
    }
  }
  extras.latest_activity = newest_time(newest_first);
}

RoomListExtras extras_of(sdk::rooms::RoomStore& store, const sdk::room_list::RoomListItem& room,
                         const std::string& own_user_id, const sdk::push::PushRuleSet* rules) {
  RoomListExtras extras;
  fill_direct_partner(store, room, own_user_id, extras);
  std::optional<UnreadScanInput> input;
  fill_counts(store, room, own_user_id, rules, extras, input);
  fill_latest_activity(store, room.room_id(), input, extras);
  return extras;
}

}  // namespace

RoomListExtras room_list_extras(sdk::rooms::RoomStore& store,
                                const sdk::room_list::RoomListItem& room,
                                const std::string& own_user_id) {
  return extras_of(store, room, own_user_id, nullptr);
}

boost::asio::awaitable<std::map<std::string, RoomListExtras>> room_list_extras_batch(
    std::shared_ptr<sdk::rooms::RoomStore> store, std::vector<sdk::room_list::RoomListItem> rooms,
    std::string own_user_id) {
  std::map<std::string, RoomListExtras> by_room;
  if (rooms.empty() || !store)
    co_return by_room;  // a closed store: the rooms keep their own counts
  // The account's push rules, read once for the batch; when they cannot be read, each room
  // reads them itself.
  auto read_rules = [&store] { return sdk::room_list::stored_push_rules(*store); };
  auto rules = co_await sdk::client::run_blocking(read_rules);
  const sdk::push::PushRuleSet* shared_rules = rules ? &*rules : nullptr;
  std::vector<RoomListExtras> results(rooms.size());
  auto run = [&] {
    sdk::client::for_each_index_on_blocking_pool(
        rooms.size(), kConcurrentExtras, [&](std::size_t i) {
          results[i] = extras_of(*store, rooms[i], own_user_id, shared_rules);
          return true;
        });
    return true;
  };
  co_await sdk::client::run_blocking(run);
  for (std::size_t i = 0; i < rooms.size(); ++i)
    by_room[rooms[i].room_id()] = std::move(results[i]);
  co_return by_room;
}

}  // namespace halvorsine::room_list
