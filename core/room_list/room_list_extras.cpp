#include "core/room_list/room_list_extras.hpp"

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// The shared work of one batch: the rooms, a cursor into them, and the results by position.
struct BatchWork {
  std::shared_ptr<sdk::rooms::RoomStore> store;
  std::vector<sdk::room_list::RoomListItem> rooms;
  std::string own_user_id;
  // The account's push rules, read once for the batch; none when they could not be read, and
  // each room then reads them itself.
  std::optional<sdk::push::PushRuleSet> rules;
  std::vector<RoomListExtras> results;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t helpers_running = 0;

  void take_rooms() {
    for (std::size_t i = next++; i < rooms.size(); i = next++)
      results[i] = extras_of(*store, rooms[i], own_user_id, rules ? &*rules : nullptr);
  }

  // A helper thread joins only while rooms are left, so the caller never waits for a helper
  // that has not started.
  void help() {
    {
      std::lock_guard lock(mutex);
      if (next >= rooms.size())
        return;
      ++helpers_running;
    }
    take_rooms();
    std::lock_guard lock(mutex);
    if (--helpers_running == 0)
      idle.notify_all();
  }

  void run() {
    take_rooms();
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return helpers_running == 0; });
  }
};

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
  auto work = std::make_shared<BatchWork>();
  work->store = std::move(store);
  work->rooms = std::move(rooms);
  work->own_user_id = std::move(own_user_id);
  work->results.resize(work->rooms.size());
  auto read_rules = [&work] { return sdk::room_list::stored_push_rules(*work->store); };
  if (auto rules = co_await sdk::client::run_blocking(read_rules))
    work->rules = std::move(*rules);
  const std::size_t helpers = std::min(kConcurrentExtras, work->rooms.size()) - 1;
  for (std::size_t i = 0; i < helpers; ++i)
    boost::asio::post(sdk::client::blocking_pool(), [work] { work->help(); });
  auto run = [&work] {
    work->run();
    return true;
  };
  co_await sdk::client::run_blocking(run);
  for (std::size_t i = 0; i < work->rooms.size(); ++i)
    by_room[work->rooms[i].room_id()] = std::move(work->results[i]);
  co_return by_room;
}

}  // namespace halvorsine::room_list
