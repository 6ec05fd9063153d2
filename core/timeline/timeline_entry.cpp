/*
 * Turns the SDK's timeline items into the records the interface receives, and picks the ids of
 * readable messages out of raw events. An item is dispatched on its kind; for an event,
 * event_entry copies the plain fields, parses the event's JSON once for both mentions and content,
 * and branches on whether it is a local echo. Reactions, reply and thread data are filled only for
 * message-like content. Nothing is kept between calls.
 */
#include "core/timeline/timeline_entry.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/timeline/entry_content.hpp"
#include "core/timeline/json_readers.hpp"
#include "core/timeline/timeline_ids.hpp"

namespace halvorsine::timeline {
namespace {

using records::JsonValue;
using records::TimelineEntry;
namespace item = sdk::timeline;

// Display name and avatar are shown only for a loaded profile that has a display name.
std::optional<std::string> sender_name(const item::SenderProfile& profile) {
  return profile.loaded ? profile.display_name : std::nullopt;
}
std::optional<std::string> sender_avatar(const item::SenderProfile& profile) {
  return profile.loaded && profile.display_name ? profile.avatar_url : std::nullopt;
}

// Redacted and undecryptable events count too, so they keep their reactions, reply and thread. For
// the remaining kinds, such as membership changes, event_entry leaves those parts at their
// defaults.
bool is_message_like(item::ContentKind kind) {
  using K = item::ContentKind;
  return kind == K::message || kind == K::sticker || kind == K::poll || kind == K::redacted ||
         kind == K::unable_to_decrypt || kind == K::other_message_like;
}

// Absent and empty mentions stay distinct: no event or no m.mentions gives none, while an
// m.mentions of the wrong type gives a view with nothing filled in.
std::optional<records::MentionsView> mentions_of(const JsonValue* event) {
  if (!event)
    return std::nullopt;
  const JsonValue* mentions = json_value_at(*event, "/content/m.mentions");
  if (!mentions)
    return std::nullopt;
  records::MentionsView view;
  if (mentions->is_object()) {
    // Ids that are not strings are skipped one by one, so ["@ann:s", 5] yields just "@ann:s".
    if (const auto ids = mentions->find("user_ids"); ids != mentions->end() && ids->is_array())
      for (const auto& id : *ids)
        if (id.is_string())
          view.user_ids.push_back(id.get<std::string>());
    if (const auto room = mentions->find("room"); room != mentions->end() && room->is_boolean())
      view.room = room->get<bool>();
  }
  return view;
}

std::optional<records::ThreadSummaryView> thread_view(
    const std::optional<item::ThreadSummary>& summary) {
  if (!summary)
    return std::nullopt;
  records::ThreadSummaryView view;
  view.replies = summary->replies;
  if (const auto& latest = summary->latest) {
    view.latest_sender = latest->sender;
    view.latest_sender_name = sender_name(latest->profile);
    view.latest_summary = content_summary(latest->content);
    // The source marks a missing id with empty text; it becomes none here so that "" is not passed
    // on as an id.
    view.latest_event_id =
        latest->event_id.empty() ? std::nullopt : std::optional(latest->event_id);
    view.latest_timestamp = latest->timestamp;
    view.latest_redacted = latest->content.kind == item::ContentKind::redacted;
    view.latest_undecryptable = latest->content.kind == item::ContentKind::unable_to_decrypt;
  }
  return view;
}

records::SendState send_state_of(sdk::send_queue::SendState state) {
  switch (state) {
    case sdk::send_queue::SendState::sent:
      return records::SendState::kSent;
    case sdk::send_queue::SendState::failed:
      return records::SendState::kFailed;
    // Breaking out to the final return gives the function a result for values outside the
    // enumerators too, and without a default label compilers can warn about an unhandled new one.
    case sdk::send_queue::SendState::sending:
      break;
  }
  return records::SendState::kSending;
}

TimelineEntry::Event event_entry(const item::EventItem& event,
                                 const std::optional<std::string>& own_user_id) {
  TimelineEntry::Event entry;
  entry.id = event.id;
  entry.sender = event.sender;
  entry.sender_name = sender_name(event.profile);
  entry.sender_avatar = sender_avatar(event.profile);
  entry.timestamp = event.timestamp;
  entry.is_editable = event.is_editable;
  const bool message_like = is_message_like(event.content.kind);
  if (message_like) {
    for (const auto& reaction : event.reactions) {
      // own_user_id is tested before it is dereferenced; without an own user no reaction is marked
      // as mine.
      const bool mine = own_user_id && std::find(reaction.senders.begin(), reaction.senders.end(),
                                                 *own_user_id) != reaction.senders.end();
      entry.reactions.push_back({reaction.key, reaction.senders.size(), mine, reaction.senders});
    }
    // An item whose content is now redacted or undecryptable is not marked edited, even when
    // event.edited is set.
    entry.edited = event.edited && event.content.kind == item::ContentKind::message;
  }
  // Declared at this level because both mentions_of and entry_content_from_event take a pointer to
  // it. It stays empty for local echoes, which therefore have no mentions.
  std::optional<JsonValue> json;
  if (!event.local) {
    // The latest edit wins over the original, so that the mentions match the text shown after an
    // edit.
    const auto& text = event.latest_edit_json ? event.latest_edit_json : event.original_json;
    if (text) {
      // With exceptions turned off, malformed text comes back as a discarded value; json then
      // stays empty and the rest of the entry is still built.
      auto parsed = JsonValue::parse(*text, nullptr, false);
      if (!parsed.is_discarded())
        json = std::move(parsed);
    }
  }
  entry.mentions = mentions_of(json ? &*json : nullptr);
  if (event.local) {
    entry.is_own = true;
    entry.send_state = send_state_of(event.local->state);
    // A failed send has an error text even without a known reason, then "". In the other states
    // send_error is left unset.
    if (event.local->state == sdk::send_queue::SendState::failed)
      entry.send_error = event.local->error.value_or("");
    // The key changes once the server's id is known: transaction t1 has the key "txn:t1" until it
    // is sent as "$new", then "$new". A sent echo still without an id keeps the "txn:" key.
    // parse_item_key reads both forms back.
    if (event.local->state == sdk::send_queue::SendState::sent && event.local->event_id) {
      entry.item_key = *event.local->event_id;
      entry.event_id = event.local->event_id;
    } else {
      entry.item_key = "txn:" + event.local->transaction_id;
    }
  } else {
    entry.is_own = event.is_own;
    entry.item_key = event.event_id.value_or("");
    entry.event_id = event.event_id;
    for (const auto& receipt : event.receipts)
      entry.read_by.push_back({receipt.user_id, receipt.timestamp});
  }
  entry.content = entry_content_from_event(event.content, own_user_id, json ? &*json : nullptr);
  if (message_like) {
    if (event.reply)
      entry.in_reply_to = reply_preview(*event.reply);
    entry.thread_root = event.thread_root;
    entry.thread = thread_view(event.thread);
  }
  return entry;
}

}  // namespace

// A state of loaded without an event falls through to unavailable, as failed and not loaded do.
// The ready preview's content is built without an own user or JSON.
records::ReplyPreview reply_preview(const item::ReplyDetails& details) {
  using State = item::ReplyDetails::State;
  if (details.state == State::loaded && details.event) {
    const auto& replied = *details.event;
    return {records::ReplyPreview::Ready{
        details.event_id, replied.sender, sender_name(replied.profile),
        content_summary(replied.content),
        entry_content_from_event(replied.content, std::nullopt, nullptr)}};
  }
  if (details.state == State::loading)
    return {records::ReplyPreview::Pending{details.event_id}};
  return {records::ReplyPreview::Unavailable{details.event_id}};
}

records::TimelineEntry timeline_entry_from_item(const item::TimelineItem& timeline_item,
                                                const std::optional<std::string>& own_user_id) {
  return std::visit(
      [&](const auto& value) -> TimelineEntry {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, item::EventItem>) {
          return {event_entry(value, own_user_id)};
        } else if constexpr (std::is_same_v<T, item::DateDivider>) {
          return {TimelineEntry::DateDivider{value.id, value.timestamp}};
        } else if constexpr (std::is_same_v<T, item::ReadMarker>) {
          return {TimelineEntry::ReadMarker{value.id}};
        } else {
          // The last branch takes whatever alternative is left, so a new kind of item needs its
          // own branch before this one.
          return {TimelineEntry::TimelineStart{value.id}};
        }
      },
      timeline_item.value);
}

std::optional<std::string> raw_event_summary(std::string_view raw_event,
                                             bool thread_replies_count) {
  const auto event = JsonValue::parse(raw_event, nullptr, false);
  // Text that fails to parse is a discarded value, not an object, so it ends here as well.
  if (!event.is_object())
    return std::nullopt;
  const auto type = json_string_at(event, "/type");
  static constexpr std::string_view kReadable[] = {"m.room.message", "m.sticker",
                                                   "m.room.encrypted", "m.poll.start",
                                                   "org.matrix.msc3381.poll.start"};
  if (!type || std::find(std::begin(kReadable), std::end(kReadable), *type) == std::end(kReadable))
    return std::nullopt;
  // The key's presence is enough: a redacted_because of null also counts as redacted.
  if (json_value_at(event, "/unsigned/redacted_because"))
    return std::nullopt;
  // A missing rel_type is an empty optional and differs from "m.thread", so messages without a
  // relation pass.
  if (!thread_replies_count && json_string_at(event, "/content/m.relates_to/rel_type") ==
                                   std::optional<std::string>("m.thread"))
    return std::nullopt;
  const auto event_id = json_string_at(event, "/event_id");
  // The id must also parse as an event id; a room id such as "!room:s" is refused.
  if (!event_id || !parse_event_id(*event_id))
    return std::nullopt;
  return event_id;
}

}  // namespace halvorsine::timeline
