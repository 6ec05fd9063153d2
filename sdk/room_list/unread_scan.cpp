/*
 * Turns a room's cached events and the user's receipts into a notification count and a list of
 * mentions. `cached_events` parses the stored items, and `unread_scan` takes such a list, oldest
 * first. The scan walks it twice from the newest end: once through the whole list for the read
 * boundary, then over the events after that boundary, within the scan budget. When no boundary
 * turns up, the cutoff time worked out from the receipts ends the second walk instead.
 */
#include "sdk/room_list/unread_scan.hpp"

#include <algorithm>
#include <set>

#include "sdk/push/push_evaluator.hpp"
#include "sdk/room_list/client_unread.hpp"

namespace halvorsine::sdk::room_list {
namespace {

using nlohmann::json;

// The string at a fixed path of object keys ("/content/m.relates_to/rel_type"); empty when
// something on the way is missing or of another type. The paths are this file's own, with no
// escaped characters.
std::string text_at(const json& event, std::string_view path) {
  const json* at = &event;
  while (!path.empty()) {
    // For "/m.in_reply_to/event_id" each round drops the slash, cuts off the key up to the next
    // slash and steps into it: first `m.in_reply_to`, then `event_id`. After the last key no slash
    // is left, so `substr` takes the whole rest and the path becomes empty.
    path.remove_prefix(1);
    const auto key = path.substr(0, path.find('/'));
    path.remove_prefix(key.size());
    if (!at->is_object())
      return {};
    const auto found = at->find(key);
    if (found == at->end())
      return {};
    at = &*found;
  }
  return at->is_string() ? at->get<std::string>() : std::string();
}

// The four receipts that mark the read position, in this order: public unthreaded, public main,
// private unthreaded, private main.
std::vector<const rooms::Receipt*> own_read_receipts(const UnreadScanInput& input) {
  std::vector<const rooms::Receipt*> found;
  for (const char* type : {"m.read", "m.read.private"}) {
    for (const char* thread : {"", "main"}) {
      for (const auto& receipt : input.receipts) {
        if (receipt.user_id == input.own_user_id && receipt.receipt_type == type &&
            receipt.thread_id == thread) {
          // The pointers lead into `input.receipts`, so they hold only while the input lives
          // unchanged.
          found.push_back(&receipt);
          break;
        }
      }
    }
  }
  return found;
}

bool replies_to_own_message(const UnreadScanInput& input, const json& event) {
  const json* relation = push::event_property(event, "content.m\\.relates_to");
  if (!relation || !relation->is_object())
    return false;
  // A thread message can carry a reply relation only as a fallback for clients without threads;
  // that is no real reply to the user.
  if (const auto falling_back = relation->find("is_falling_back");
      falling_back != relation->end() && *falling_back == true)
    return false;
  const auto replied = text_at(*relation, "/m.in_reply_to/event_id");
  if (replied.empty())
    return false;
  // Only cached messages can match, so a reply to a message of the user that has left the cache
  // gives false.
  for (const auto& cached : input.events) {
    if (text_at(cached.event, "/event_id") == replied &&
        text_at(cached.event, "/sender") == input.own_user_id)
      return true;
  }
  return false;
}

bool lists_user(const json& event, const std::string& user_id) {
  const json* ids = push::event_property(event, "content.m\\.mentions.user_ids");
  if (!ids || !ids->is_array())
    return false;
  for (const auto& id : *ids)
    if (id.is_string() && id.get_ref<const std::string&>() == user_id)
      return true;
  return false;
}

}  // namespace

std::optional<std::uint64_t> event_origin_server_ts(const json& event) {
  if (!event.is_object())
    return std::nullopt;
  const auto ts = event.find("origin_server_ts");
  // Parsed non-negative numbers are unsigned; built ones may be signed.
  if (ts == event.end() || !ts->is_number_integer() ||
      (!ts->is_number_unsigned() && ts->get<std::int64_t>() < 0))
    return std::nullopt;
  return ts->get<std::uint64_t>();
}

std::vector<CachedEvent> cached_events(const std::vector<rooms::TimelineItem>& items) {
  std::vector<CachedEvent> events;
  events.reserve(items.size());
  for (const auto& item : items) {
    if (item.is_gap())
      continue;
    // With exceptions turned off, bad JSON yields a discarded value, which the object test below
    // drops. The actions stay empty, which makes `unread_scan` evaluate the push rules itself.
    auto event = json::parse(item.payload, nullptr, false);
    if (event.is_object())
      events.push_back({std::move(event), std::nullopt});
  }
  return events;
}

UnreadScanResult unread_scan(const UnreadScanInput& input, std::size_t mention_limit) {
  const auto& events = input.events;
  std::set<std::string, std::less<>> read_ids;
  std::uint64_t cutoff = 0;
  for (const auto* receipt : own_read_receipts(input)) {
    read_ids.insert(receipt->event_id);
    std::optional<std::uint64_t> time;
    for (const auto& cached : events) {
      if (text_at(cached.event, "/event_id") == receipt->event_id) {
        time = event_origin_server_ts(cached.event);
        break;
      }
    }
    // The named event's own time goes before the receipt's, and with neither the 0 changes
    // nothing. Receipts that give 500 and 800 make the cutoff 800.
    cutoff = std::max(cutoff, time.value_or(receipt->ts.value_or(0)));
  }

  std::optional<std::size_t> boundary;
  for (std::size_t i = events.size(); i-- > 0;) {
    const json& event = events[i].event;
    if (read_ids.contains(text_at(event, "/event_id")) ||
        text_at(event, "/sender") == input.own_user_id) {
      boundary = i;
      break;
    }
  }

  UnreadScanResult result;
  result.boundary_found = boundary.has_value();
  std::size_t examined = 0;
  // Events skipped by `continue` use up the budget too. With 1000 events and the boundary at index
  // 100, the walk covers indexes 999 to 800, and `boundary_found` is still true.
  for (std::size_t i = events.size(); i-- > 0 && examined < kScanBudget; ++examined) {
    const json& event = events[i].event;
    const auto time = event_origin_server_ts(event);
    // Without a boundary, an event that has no time ends the walk, as it can't be placed against
    // the cutoff. With one, times play no part.
    if (boundary ? i == *boundary : (!time || *time <= cutoff))
      break;
    if (text_at(event, "/sender") == input.own_user_id)
      continue;
    const auto relation = text_at(event, "/content/m.relates_to/rel_type");
    if (relation == "m.thread")
      continue;
    if (const auto meta = event.find("unsigned");
        meta != event.end() && meta->is_object() && meta->contains("redacted_because"))
      continue;
    // Stored actions win over a fresh evaluation. With neither these nor a context, nothing
    // notifies, but a listed user or a reply can still make a mention.
    std::optional<push::PushActions> actions = events[i].actions;
    if (!actions && input.context)
      actions = push::evaluate_push_rules(input.rules, *input.context, event);
    const auto type = text_at(event, "/type");
    // The limit is tested before the reply check, which may search all the cached events. Once it
    // is reached, notifications are still counted.
    if (type == "m.room.message" && relation != "m.replace" &&
        result.mentions.size() < mention_limit) {
      const bool mentions = (actions && actions->highlight) ||
                            lists_user(event, input.own_user_id) ||
                            replies_to_own_message(input, event);
      if (mentions)
        result.mentions.push_back({event, time.value_or(0)});
    }
    if (counts_as_unread_type(type) && actions && actions->notify)
      ++result.notifications;
  }
  return result;
}

}  // namespace halvorsine::sdk::room_list
