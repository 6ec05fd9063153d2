/*
 * Finds a room's unread events in two passes, oldest first. The first pass puts the read position
 * just after the last event that the user sent or that an accepted receipt names; the second
 * counts from there and evaluates the push rules. The overload for timeline items parses them and
 * hands over to the one for parsed events, which writes the push actions back into its argument.
 */
#include "sdk/room_list/client_unread.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "sdk/push/push_evaluator.hpp"

namespace halvorsine::sdk::room_list {
namespace {

using nlohmann::json;

// Reads a missing or non-string property as an empty string, so an event without a type is simply
// not counted.
std::string string_at(const json& event, std::string_view key) {
  const json* value = push::event_property(event, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

bool counts_as_unread_type(std::string_view type) {
  return type == "m.room.message" || type == "m.sticker" || type == "m.room.encrypted" ||
         type == "m.poll.start" || type == "org.matrix.msc3381.poll.start";
}

ClientUnread count_client_unread(const std::vector<rooms::TimelineItem>& items,
                                 const std::vector<rooms::Receipt>& receipts,
                                 const push::PushRuleSet& rules, const push::PushContext& context) {
  auto events = cached_events(items);
  return count_client_unread(events, receipts, rules, context);
}

ClientUnread count_client_unread(std::vector<CachedEvent>& events,
                                 const std::vector<rooms::Receipt>& receipts,
                                 const push::PushRuleSet& rules, const push::PushContext& context) {
  std::set<std::string, std::less<>> read_ids;
  for (const auto& receipt : receipts) {
    if (receipt.user_id != context.own_user_id)
      continue;
    if (receipt.receipt_type != "m.read" && receipt.receipt_type != "m.read.private")
      continue;
    // A receipt for any other thread must not move the position, as it says nothing about the main
    // timeline.
    if (!receipt.thread_id.empty() && receipt.thread_id != "main")
      continue;
    read_ids.insert(receipt.event_id);
  }

  ClientUnread counts;
  std::size_t first_unread = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const json& event = events[i].event;
    const bool read = read_ids.contains(string_at(event, "event_id"));
    if (read || string_at(event, "sender") == context.own_user_id) {
      // Later matches overwrite earlier ones: with four events and matches at 0 and 2 this ends at
      // 3, and only the last event is counted.
      first_unread = i + 1;
      counts.has_read_receipt = counts.has_read_receipt || read;
    }
  }
  for (std::size_t i = first_unread; i < events.size(); ++i) {
    const json& event = events[i].event;
    if (!counts_as_unread_type(string_at(event, "type")))
      continue;
    const auto relation = string_at(event, "content.m\\.relates_to.rel_type");
    if (relation == "m.replace" || relation == "m.thread")
      continue;
    ++counts.messages;
    events[i].actions = push::evaluate_push_rules(rules, context, event);
    if (const auto& actions = events[i].actions) {
      counts.notifications += actions->notify ? 1 : 0;
      counts.mentions += actions->highlight ? 1 : 0;
    }
  }
  return counts;
}

}  // namespace halvorsine::sdk::room_list
