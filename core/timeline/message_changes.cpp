#include "core/timeline/message_changes.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/sending/message_content.hpp"
#include "core/timeline/room_timeline.hpp"
#include "core/timeline/timeline_ids.hpp"
#include "sdk/send_queue/send_queue.hpp"
#include "sdk/timeline/timeline.hpp"

namespace halvorsine::timeline {
namespace {

using boost::asio::awaitable;
using nlohmann::json;
using rpc::CoreError;
using sdk::timeline::EventItem;
using Outcome = awaitable<Expected<Unit, CoreError>>;

const char* const kEchoLost = "Invalid state: the local echo we tried to abort has been lost.";
const char* const kNotFound = "Event not found in timeline: ";

// The item the key names in the timeline as it stands: a queued echo by its transaction id
// (once the server accepted it, it goes by its event id), any other by its event id.
std::optional<EventItem> find_item(const RoomTimeline& timeline, const ItemId& id) {
  const auto* txn = std::get_if<TransactionId>(&id);
  for (const auto& item : timeline.items()->items().get()) {
    const EventItem* event = item.event();
    if (!event)
      continue;
    if (txn) {
      if (event->local && event->local->transaction_id == txn->text && !event->event_id)
        return *event;
    } else if (event->event_id == std::get<sdk::ids::EventId>(id).as_string()) {
      return *event;
    }
  }
  return std::nullopt;
}

std::string text_of(const ItemId& id) {
  if (const auto* txn = std::get_if<TransactionId>(&id))
    return txn->text;
  return std::get<sdk::ids::EventId>(id).as_string();
}

struct Target {
  std::shared_ptr<sdk::send_queue::SendQueue> queue;
  ItemId id;
  std::optional<EventItem> item;
};

// The queue, the parsed key and the item it names (none when the timeline has no such item).
Expected<Target, CoreError> target_of(const RoomTimeline& timeline, const std::string& key) {
  auto id = parse_item_key(key);
  if (!id)
    return unexpected(std::move(id.error()));
  if (!timeline.state() || !timeline.items())
    return unexpected(CoreError::sdk("this timeline has no room"));
  if (!timeline.state()->send_queue)
    return unexpected(CoreError::sdk("this account has no store to queue messages in"));
  auto item = find_item(timeline, *id);
  return Target{timeline.state()->send_queue, std::move(*id), std::move(item)};
}

// The target, which must name an item: else `sdk` with `missing` and the item id.
Expected<Target, CoreError> found_target(const RoomTimeline& timeline, const std::string& key,
                                         std::string_view missing) {
  auto target = target_of(timeline, key);
  if (target && !target->item)
    return unexpected(CoreError::sdk(std::string(missing) + text_of(target->id)));
  return target;
}

Outcome enqueue(const Target& target, const RoomTimeline& timeline, std::string event_type,
                const json& content) {
  auto queued =
      co_await target.queue->enqueue(timeline.room_id(), std::move(event_type), content.dump());
  if (!queued)
    co_return unexpected(CoreError::sdk(queued.error().message()));
  co_return Unit{};
}

bool is_pending(const EventItem& item) {
  return item.local && !item.event_id;
}

// The content of a message with `text` in place of its text; relations and mentions stay.
json with_new_text(const EventItem& item, const json& text_content) {
  json content = item.content.content && item.content.content->is_object() ? *item.content.content
                                                                           : json::object();
  content.erase("format");
  content.erase("formatted_body");
  for (const auto& [key, value] : text_content.items())
    content[key] = value;
  return content;
}

// An edit in the form of the Matrix event replacements, with the "* " fallback.
json edit_event_content(const std::string& event_id, const json& new_content) {
  json edit = {{"msgtype", new_content.at("msgtype")},
               {"body", "* " + new_content.at("body").get<std::string>()},
               {"m.new_content", new_content},
               {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", event_id}}}};
  if (new_content.contains("formatted_body")) {
    edit["format"] = new_content.at("format");
    edit["formatted_body"] = "* " + new_content.at("formatted_body").get<std::string>();
  }
  return edit;
}

Expected<Unit, CoreError> check_editable(const EventItem& item) {
  if (!item.is_own)
    return unexpected(CoreError::sdk("You're not the author of the event you'd like to edit."));
  if (item.content.state_key)
    return unexpected(CoreError::sdk("State events can't be edited"));
  if (item.content.event_type != "m.room.message") {
    return unexpected(CoreError::sdk(
        "the new content type (m.room.message) doesn't match the edited content type (" +
        item.content.event_type + ")"));
  }
  return Unit{};
}

// The id the server gave an own reaction that could not be aborted because it is on its way or
// sent: from the queue's echo once sent, or from the timeline once the echo has been stored.
// Waits a few seconds for the request under way to end; none when it never does.
awaitable<std::optional<std::string>> sent_reaction_id(sdk::send_queue::SendQueue& queue,
                                                       const RoomTimeline& timeline,
                                                       const std::string& target_event_id,
                                                       const std::string& key,
                                                       const std::string& transaction_id) {
  constexpr int kChecks = 100;
  constexpr auto kPause = std::chrono::milliseconds(50);
  boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor);
  for (int check = 0; check < kChecks; ++check) {
    for (const auto& echo : queue.echoes(timeline.room_id())->get())
      if (echo.transaction_id == transaction_id && echo.event_id)
        co_return echo.event_id;
    const auto own = timeline.items()->own_reaction(target_event_id, key);
    if (own && own->event_id)
      co_return own->event_id;
    pause.expires_after(kPause);
    co_await pause.async_wait(boost::asio::use_awaitable);
  }
  co_return std::nullopt;
}

}  // namespace

Outcome edit_text(const RoomTimeline& timeline, const std::string& item_key,
                  const std::string& text) {
  const json new_content = sending::markdown_text_content(records::MessageKind::kText, text);
  auto target = found_target(timeline, item_key, kNotFound);
  if (!target)
    co_return unexpected(std::move(target.error()));
  const EventItem& item = *target->item;
  if (auto editable = check_editable(item); !editable)
    co_return unexpected(std::move(editable.error()));
  if (is_pending(item)) {
    // Not sent yet: the queued event itself carries the new text, and no edit is sent.
    auto replaced = co_await target->queue->replace_content(
        timeline.room_id(), item.local->transaction_id, with_new_text(item, new_content).dump());
    if (!replaced)
      co_return unexpected(CoreError::sdk(replaced.error().message()));
    if (!*replaced)
      co_return unexpected(CoreError::sdk("the message is on its way and can no longer change"));
    co_return Unit{};
  }
  co_return co_await enqueue(*target, timeline, "m.room.message",
                             edit_event_content(*item.event_id, new_content));
}

Outcome redact_item(const RoomTimeline& timeline, const std::string& item_key,
                    const std::optional<std::string>& reason) {
  auto target = found_target(timeline, item_key, "Event to redact wasn't found for item id ");
  if (!target)
    co_return unexpected(std::move(target.error()));
  const EventItem& item = *target->item;
  if (is_pending(item)) {
    auto aborted = co_await target->queue->abort(timeline.room_id(), item.local->transaction_id);
    if (!aborted)
      co_return unexpected(CoreError::sdk(aborted.error().message()));
    if (!*aborted)
      co_return unexpected(CoreError::sdk(kEchoLost));
    co_return Unit{};
  }
  json content = {{"redacts", *item.event_id}};
  if (reason)
    content["reason"] = *reason;
  co_return co_await enqueue(*target, timeline, "m.room.redaction", content);
}

Outcome toggle_reaction(const RoomTimeline& timeline, const std::string& item_key,
                        const std::string& key) {
  auto target = found_target(timeline, item_key, kNotFound);
  if (!target)
    co_return unexpected(std::move(target.error()));
  const EventItem& item = *target->item;
  if (!item.event_id)
    co_return unexpected(CoreError::sdk("the message has not been sent yet"));
  const auto own = timeline.items()->own_reaction(*item.event_id, key);
  if (!own) {
    const json reaction = {
        {"m.relates_to",
         {{"rel_type", "m.annotation"}, {"event_id", *item.event_id}, {"key", key}}}};
    co_return co_await enqueue(*target, timeline, "m.reaction", reaction);
  }
  std::optional<std::string> reaction_id = own->event_id;
  if (own->transaction_id) {
    const std::string reacted_to = *item.event_id;
    auto aborted = co_await target->queue->abort(timeline.room_id(), *own->transaction_id);
    if (!aborted)
      co_return unexpected(CoreError::sdk(aborted.error().message()));
    if (*aborted)
      co_return Unit{};
    // On its way or sent before its remote echo came back: take back the sent reaction.
    const std::string transaction_id = *own->transaction_id;
    reaction_id =
        co_await sent_reaction_id(*target->queue, timeline, reacted_to, key, transaction_id);
    if (!reaction_id)
      co_return unexpected(CoreError::sdk(kEchoLost));
  }
  const json redaction = {{"redacts", *reaction_id}};
  co_return co_await enqueue(*target, timeline, "m.room.redaction", redaction);
}

}  // namespace halvorsine::timeline
