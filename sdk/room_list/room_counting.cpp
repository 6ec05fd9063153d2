#include "sdk/room_list/room_counting.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sdk/push/push_evaluator.hpp"
#include "sdk/room_list/client_unread.hpp"
#include "sdk/room_list/unread_scan.hpp"
#include "sdk/rooms/event_cache_table.hpp"
#include "sdk/rooms/receipt_table.hpp"
#include "sdk/rooms/room_state_table.hpp"

namespace halvorsine::sdk::room_list {
namespace {

using nlohmann::json;

// How many of the newest cached items give the last activity of a room the scan did not read.
constexpr std::size_t kRecentActivityView = 20;

// The content of a state event's JSON text; null when it is no object with an object content.
json content_of(const std::optional<std::string>& text) {
  if (!text)
    return json();
  auto event = json::parse(*text, nullptr, false);
  if (!event.is_object() || !event.contains("content") || !event["content"].is_object())
    return json();
  return std::move(event["content"]);
}

// A joined room's state event: the full state first, then what an invitation left.
Expected<std::optional<std::string>, Error> joined_state_event(store::StoreTransaction& tx,
                                                               std::string_view room_id,
                                                               std::string_view type,
                                                               std::string_view state_key) {
  for (const auto set : {rooms::StateSet::full, rooms::StateSet::stripped}) {
    auto text = rooms::get_state_event(tx, set, room_id, type, state_key);
    if (!text || *text)
      return text;
  }
  return std::optional<std::string>();
}

// The newest event time among the items, newest first; none when no event carries one.
std::optional<std::uint64_t> newest_time(const std::vector<rooms::TimelineItem>& items) {
  const std::size_t first =
      items.size() > kRecentActivityView ? items.size() - kRecentActivityView : 0;
  for (std::size_t i = items.size(); i-- > first;) {
    if (items[i].is_gap())
      continue;
    if (auto time = event_origin_server_ts(json::parse(items[i].payload, nullptr, false)))
      return time;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> newest_time(const std::vector<CachedEvent>& events) {
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (auto time = event_origin_server_ts(it->event))
      return time;
  return std::nullopt;
}

}  // namespace

push::PushContext push_context_from_state(std::string_view room_id,
                                          std::optional<std::uint64_t> joined_member_count,
                                          std::string_view own_user_id,
                                          const std::optional<std::string>& member_event,
                                          const std::optional<std::string>& power_levels_event) {
  push::PushContext context;
  context.room_id = std::string(room_id);
  context.own_user_id = std::string(own_user_id);
  context.joined_member_count = joined_member_count.value_or(0);
  const auto member = content_of(member_event);
  if (member.is_object() && member.contains("displayname") && member["displayname"].is_string())
    context.own_display_name = member["displayname"].get<std::string>();
  auto levels = content_of(power_levels_event);
  if (levels.is_object())
    context.power_levels = std::make_shared<const json>(std::move(levels));
  return context;
}

namespace {

Expected<push::PushContext, Error> room_push_context(
    store::StoreTransaction& tx, std::string_view room_id,
    std::optional<std::uint64_t> joined_member_count, std::string_view own_user_id) {
  auto member = joined_state_event(tx, room_id, "m.room.member", own_user_id);
  if (!member)
    return unexpected(std::move(member.error()));
  auto levels = joined_state_event(tx, room_id, "m.room.power_levels", "");
  if (!levels)
    return unexpected(std::move(levels.error()));
  return push_context_from_state(room_id, joined_member_count, own_user_id, *member, *levels);
}

// Whether the new events can be added to the counts one by one: each is another user's, is
// named by no receipt of the user, has a time, and replies to nothing (a reply mentions the
// user when it answers one of the user's cached messages).
bool countable_alone(const std::vector<CachedEvent>& events,
                     const std::vector<rooms::Receipt>& receipts, std::string_view own_user_id) {
  for (const auto& cached : events) {
    const json& event = cached.event;
    const json* sender = push::event_property(event, "sender");
    const json* id = push::event_property(event, "event_id");
    if (!sender || !sender->is_string() || sender->get_ref<const std::string&>() == own_user_id ||
        !id || !id->is_string())
      return false;
    for (const auto& receipt : receipts) {
      if (receipt.user_id == own_user_id && receipt.event_id == id->get_ref<const std::string&>())
        return false;
    }
    const auto time = event_origin_server_ts(event);
    if (!time || *time == 0 ||
        push::event_property(event, "content.m\\.relates_to.m\\.in_reply_to"))
      return false;
  }
  return true;
}

bool has_own_receipt(const std::vector<rooms::Receipt>& receipts, std::string_view own_user_id) {
  return std::any_of(receipts.begin(), receipts.end(),
                     [&](const rooms::Receipt& receipt) { return receipt.user_id == own_user_id; });
}

}  // namespace

Expected<rooms::RoomCounts, Error> count_room(store::StoreTransaction& tx, std::string_view room_id,
                                              std::optional<std::uint64_t> joined_member_count,
                                              const push::PushRuleSet& rules,
                                              std::string_view own_user_id) {
  auto context_read = room_push_context(tx, room_id, joined_member_count, own_user_id);
  if (!context_read)
    return unexpected(std::move(context_read.error()));
  const auto& context = *context_read;
  auto recent = rooms::newest_items(tx, room_id, kClientUnreadWindow);
  if (!recent)
    return unexpected(std::move(recent.error()));
  auto receipts = rooms::receipts_of(tx, room_id);
  if (!receipts)
    return unexpected(std::move(receipts.error()));

  rooms::RoomCounts counts;
  // Each event is parsed and evaluated once: the deeper look goes on with what the count read.
  auto events = cached_events(*recent);
  counts.unread = count_client_unread(events, *receipts, rules, context);
  const auto& unread = counts.unread;
  counts.recent_activity = newest_time(*recent);
  // A room plainly read needs no deeper look.
  if (unread.messages == 0 && unread.has_read_receipt)
    return counts;

  // The count read the newest items; the deeper look reads further back when there are more.
  if (recent->size() == kClientUnreadWindow) {
    auto older =
        rooms::items_before(tx, room_id, recent->front().position, kScanView - kClientUnreadWindow);
    if (!older)
      return unexpected(std::move(older.error()));
    auto parsed = cached_events(*older);
    events.insert(events.begin(), std::make_move_iterator(parsed.begin()),
                  std::make_move_iterator(parsed.end()));
  }
  UnreadScanInput input;
  input.own_user_id = std::string(own_user_id);
  input.events = std::move(events);
  input.receipts = std::move(*receipts);
  if (!rules.empty()) {
    input.rules = rules;
    input.context = context;
  }
  const auto scan = unread_scan(input, kScanBudget);
  counts.scanned = true;
  counts.scan_notifications = scan.notifications;
  counts.scan_mentions = scan.mentions.size();
  counts.boundary_found = scan.boundary_found;
  counts.scanned_activity = newest_time(input.events);
  return counts;
}

Expected<std::optional<rooms::RoomCounts>, Error> count_appended(
    store::StoreTransaction& tx, std::string_view room_id,
    std::optional<std::uint64_t> joined_member_count, const rooms::RoomCounts& before,
    std::size_t appended, const push::PushRuleSet& rules, std::string_view own_user_id) {
  const std::optional<rooms::RoomCounts> recount;
  // A room read to its end is looked at more deeply once a message arrives.
  if (!before.scanned || appended == 0)
    return recount;
  // Beyond this many items, the count and the deeper look leave the oldest out as new ones come.
  auto cached = rooms::cached_item_count(tx, room_id);
  if (!cached)
    return unexpected(std::move(cached.error()));
  if (*cached > std::min(kClientUnreadWindow, kScanBudget))
    return recount;
  auto items = rooms::newest_items(tx, room_id, appended);
  if (!items)
    return unexpected(std::move(items.error()));
  auto events = cached_events(*items);
  if (events.size() != appended)
    return recount;
  auto receipts = rooms::receipts_of(tx, room_id);
  if (!receipts)
    return unexpected(std::move(receipts.error()));
  // Without the read position among the cached events, the deeper look stops at the time of
  // the user's receipts, which the new events alone cannot tell.
  if (!countable_alone(events, *receipts, own_user_id) ||
      (!before.boundary_found && has_own_receipt(*receipts, own_user_id)))
    return recount;
  auto context = room_push_context(tx, room_id, joined_member_count, own_user_id);
  if (!context)
    return unexpected(std::move(context.error()));

  // The new events all follow the read position: every one that counts is unread.
  rooms::RoomCounts counts = before;
  const auto added = count_client_unread(events, {}, rules, *context);
  counts.unread.messages += added.messages;
  counts.unread.notifications += added.notifications;
  counts.unread.mentions += added.mentions;
  UnreadScanInput input;
  input.own_user_id = std::string(own_user_id);
  input.events = std::move(events);
  if (!rules.empty()) {
    input.rules = rules;
    input.context = *context;
  }
  const auto scan = unread_scan(input, kScanBudget);
  counts.scan_notifications += scan.notifications;
  counts.scan_mentions += scan.mentions.size();
  counts.recent_activity = newest_time(input.events);
  counts.scanned_activity = counts.recent_activity;
  return std::optional(counts);
}

Expected<rooms::RoomCounts, Error> count_activity(store::StoreTransaction& tx,
                                                  std::string_view room_id) {
  auto recent = rooms::newest_items(tx, room_id, kRecentActivityView);
  if (!recent)
    return unexpected(std::move(recent.error()));
  rooms::RoomCounts counts;
  counts.recent_activity = newest_time(*recent);
  return counts;
}

}  // namespace halvorsine::sdk::room_list
