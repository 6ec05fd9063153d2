#include "sdk/timeline/item_builder.hpp"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/timeline/echo_relations.hpp"
#include "sdk/timeline/event_content.hpp"
#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/event_relations.hpp"
#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

bool is_message_like(const EventContent& content) {
  switch (content.kind) {
    case ContentKind::message:
    case ContentKind::sticker:
    case ContentKind::poll:
    case ContentKind::redacted:
    case ContentKind::unable_to_decrypt:
    case ContentKind::other_message_like:
      return true;
    default:
      return false;
  }
}

SenderProfile profile_of(const ItemSources& sources, const std::string& user_id) {
  const auto found = sources.profiles.find(user_id);
  return found == sources.profiles.end() ? SenderProfile{} : found->second;
}

// The start of the local day that `ms` falls on, in milliseconds since the Unix epoch.
std::uint64_t day_start(std::uint64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  const std::time_t start = std::mktime(&local);
  return start < 0 ? 0 : static_cast<std::uint64_t>(start) * 1000;
}

// Adds `item` after `items`, opened by a date divider when its day differs from the day of the
// item before (`day`). Days can come back (an echo queued yesterday after today's messages, a
// server clock out of order); a repeated day's divider is named after the item it opens so that
// every id stays unique and stable across builds.
void add_dated(std::vector<TimelineItem>& items, EventItem item, std::optional<std::uint64_t>& day,
               std::set<std::uint64_t>& days_shown) {
  const std::uint64_t start = day_start(item.timestamp);
  if (day != start) {
    day = start;
    std::string id = "date:" + std::to_string(start);
    if (!days_shown.insert(start).second)
      id += "/" + item.id;
    items.push_back({DateDivider{std::move(id), start}});
  }
  items.push_back({std::move(item)});
}

using EventIndex = std::map<std::string, std::size_t, std::less<>>;

EventIndex index_of(const std::vector<ParsedEvent>& events) {
  EventIndex index;
  for (std::size_t i = 0; i < events.size(); ++i)
    index.emplace(events[i].event_id, i);
  return index;
}

// Each user's newest receipt goes on the last shown event at or before the event it names:
// the receipts of each remote item (by its place among the remote items), readers in id order.
std::map<std::size_t, std::vector<ReadReceipt>> receipts_by_item(
    const ItemSources& sources, const EventIndex& index,
    const std::vector<std::size_t>& remote_events) {
  std::map<std::string, std::pair<std::size_t, std::optional<std::uint64_t>>> newest;
  for (const auto& receipt : sources.receipts) {
    if (receipt.receipt_type != "m.read" && receipt.receipt_type != "m.read.private")
      continue;
    const auto found = index.find(receipt.event_id);
    if (found == index.end())
      continue;
    auto& best = newest[receipt.user_id];
    if (found->second >= best.first)
      best = {found->second, receipt.ts};
  }
  std::map<std::size_t, std::vector<ReadReceipt>> attached;
  for (const auto& [user, at] : newest) {
    auto place = std::upper_bound(remote_events.begin(), remote_events.end(), at.first);
    if (place == remote_events.begin())
      continue;
    attached[static_cast<std::size_t>(place - remote_events.begin()) - 1].push_back(
        {user, at.second});
  }
  return attached;
}

// Files the event at `place` under the events it is about: what it edits, reacts to, redacts,
// votes on or continues as a thread (`about`), and what it replies to (`answers`).
void add_relations_of(ItemLayout& layout, const json& event, std::size_t place) {
  if (string_member(event, "type") == "m.room.redaction")
    if (auto target = redacted_event_id(event))
      layout.about[*target].push_back(place);
  const auto relation = relation_of(event);
  if (!relation)
    return;
  if (!relation->event_id.empty())
    layout.about[relation->event_id].push_back(place);
  if (relation->in_reply_to)
    layout.answers[*relation->in_reply_to].push_back(place);
}

// The ids of the events `event` is about, replies left out.
std::vector<std::string> targets_of(const json& event) {
  std::vector<std::string> targets;
  if (string_member(event, "type") == "m.room.redaction")
    if (auto target = redacted_event_id(event))
      targets.push_back(std::move(*target));
  if (const auto relation = relation_of(event); relation && !relation->event_id.empty())
    targets.push_back(relation->event_id);
  return targets;
}

class Builder {
 public:
  // `relation_events`: the events whose relations count, all loaded ones for a whole build.
  Builder(const ItemSources& sources, const ItemSelection& selection, const EventIndex& index,
          const std::vector<ParsedEvent>& relation_events)
      : sources_(sources),
        selection_(selection),
        index_(index),
        pending_(pending_relation_events(sources)),
        relations_(relations_of(relation_events, pending_)) {}

  std::vector<TimelineItem> build(ItemLayout* layout) {
    std::vector<std::size_t> remote_index;  // each remote item's place in the events
    std::vector<EventItem> remote = remote_items(0, remote_index);
    const auto receipts = receipts_by_item(sources_, index_, remote_index);
    for (const auto& [place, readers] : receipts)
      remote[place].receipts = readers;
    std::vector<EventItem> echoes = local_items();
    if (layout) {
      layout->remote_events = remote_index;
      for (const auto& [place, readers] : receipts)
        layout->with_receipts.insert(place);
    }
    return with_virtual_items(std::move(remote), std::move(echoes), layout);
  }

  // The item of the loaded event at `place`, none when it is not shown.
  std::optional<EventItem> item_of(std::size_t place) const {
    if (!selected(sources_.events[place]))
      return std::nullopt;
    return remote_item(sources_.events[place]);
  }

  // The remote items of the events from `first` on; `event_indices` gets each one's event.
  std::vector<EventItem> remote_items(std::size_t first, std::vector<std::size_t>& event_indices) {
    std::vector<EventItem> remote;
    for (std::size_t i = first; i < sources_.events.size(); ++i) {
      if (!selected(sources_.events[i]))
        continue;
      remote.push_back(remote_item(sources_.events[i]));
      event_indices.push_back(i);
    }
    return remote;
  }

 private:
  bool selected(const ParsedEvent& event) const {
    const json& e = *event.json;
    const auto relation = relation_of(e);
    const bool thread_reply = relation && relation->rel_type == "m.thread";
    if (selection_.thread_root) {
      const bool in_thread = event.event_id == *selection_.thread_root ||
                             (thread_reply && relation->event_id == *selection_.thread_root);
      if (!in_thread)
        return false;
    } else if (selection_.hide_thread_replies && thread_reply) {
      return false;
    }
    if (relations_.redacted_by.contains(event.event_id) && !is_state_event(e)) {
      const auto type = string_member(e, "type");
      if (type == "m.reaction" || type == "m.room.redaction")
        return false;
      return true;  // a message redacted since it was loaded stays, as redacted
    }
    return !selection_.filter || selection_.filter(e);
  }

  // The event as it stands after a redaction the loaded events hold.
  json redacted_copy(const json& event, const ParsedEvent& redaction) const {
    json copy = event;
    copy["content"] = json::object();
    copy["unsigned"]["redacted_because"] = *redaction.json;
    return copy;
  }

  EventItem remote_item(const ParsedEvent& event) const {
    EventItem item;
    item.id = event.event_id;
    item.event_id = event.event_id;
    item.original_json = event.text;
    const json* source = event.json.get();
    json redacted;
    if (const auto by = relations_.redacted_by.find(event.event_id);
        by != relations_.redacted_by.end() && !is_redacted(*source) && !is_state_event(*source)) {
      redacted = redacted_copy(*source, *by->second);
      source = &redacted;
      item.original_json = SharedText(redacted.dump());
    }
    item.sender = string_member(*source, "sender").value_or("");
    item.profile = profile_of(sources_, item.sender);
    item.timestamp = unsigned_member(*source, "origin_server_ts").value_or(0);
    item.is_own = sources_.own_user_id && *sources_.own_user_id == item.sender;

    const ParsedEvent* edit = nullptr;
    if (const auto found = relations_.latest_edit.find(event.event_id);
        found != relations_.latest_edit.end() && !is_redacted(*source))
      edit = found->second;
    std::optional<PollResults> poll;
    if (const auto found = relations_.polls.find(event.event_id); found != relations_.polls.end())
      poll = found->second;
    // The content is shared with the loaded event unless the item shows a redacted copy.
    item.content = source == event.json.get()
                       ? content_of_event(event.json, edit ? edit->json : nullptr, poll)
                       : content_of_event(*source, edit ? edit->json.get() : nullptr, poll);
    if (edit && item.content.kind == ContentKind::message) {
      item.edited = true;
      item.latest_edit_json = edit->text;
    }
    item.is_editable = item.is_own && item.content.kind == ContentKind::message;
    if (is_message_like(item.content)) {
      if (const auto found = relations_.reactions.find(event.event_id);
          found != relations_.reactions.end() && item.content.kind != ContentKind::redacted)
        item.reactions = found->second;
      add_relations(item, *source);
      item.thread = thread_summary(event);
    }
    return item;
  }

  void add_relations(EventItem& item, const json& event) const {
    const auto relation = relation_of(event);
    if (!relation)
      return;
    if (relation->rel_type == "m.thread" && !relation->event_id.empty())
      item.thread_root = relation->event_id;
    if (relation->in_reply_to && !relation->is_falling_back)
      item.reply = reply_details(*relation->in_reply_to);
  }

  ReplyDetails reply_details(const std::string& replied_to) const {
    if (const auto found = index_.find(replied_to); found != index_.end()) {
      const ParsedEvent& event = sources_.events[found->second];
      return loaded_reply(event);
    }
    if (const auto fetched = sources_.replies.find(replied_to); fetched != sources_.replies.end())
      return fetched->second;
    return ReplyDetails{replied_to, ReplyDetails::State::not_loaded, std::nullopt};
  }

  ReplyDetails loaded_reply(const ParsedEvent& event) const {
    RepliedToEvent replied;
    replied.sender = string_member(*event.json, "sender").value_or("");
    replied.profile = profile_of(sources_, replied.sender);
    const ParsedEvent* edit = nullptr;
    if (const auto found = relations_.latest_edit.find(event.event_id);
        found != relations_.latest_edit.end())
      edit = found->second;
    replied.content = content_of_event(event.json, edit ? edit->json : nullptr, std::nullopt);
    return ReplyDetails{event.event_id, ReplyDetails::State::loaded, std::move(replied)};
  }

  std::optional<ThreadSummary> thread_summary(const ParsedEvent& root) const {
    const json* bundled = value_at(*root.json, "/unsigned/m.relations/m.thread");
    const auto replies = relations_.thread_replies.find(root.event_id);
    const bool has_replies = replies != relations_.thread_replies.end() && !replies->second.empty();
    if (!bundled && !has_replies)
      return std::nullopt;
    ThreadSummary summary;
    std::uint64_t count = bundled ? unsigned_member(*bundled, "count").value_or(0) : 0;
    if (has_replies)
      count = std::max<std::uint64_t>(count, replies->second.size());
    summary.replies = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
    const json* latest = nullptr;
    if (has_replies)
      latest = replies->second.back()->json.get();
    else if (const auto* bundled_latest = member_of(*bundled, "latest_event");
             bundled_latest && bundled_latest->is_object())
      latest = bundled_latest;
    if (latest) {
      ThreadLatest newest;
      newest.event_id = string_member(*latest, "event_id").value_or("");
      newest.sender = string_member(*latest, "sender").value_or("");
      newest.profile = profile_of(sources_, newest.sender);
      newest.timestamp = unsigned_member(*latest, "origin_server_ts").value_or(0);
      const ParsedEvent* edit = nullptr;
      if (const auto found = relations_.latest_edit.find(newest.event_id);
          found != relations_.latest_edit.end())
        edit = found->second;
      newest.content = content_of_event(*latest, edit ? edit->json.get() : nullptr, std::nullopt);
      summary.latest = std::move(newest);
    }
    return summary;
  }

  // Echoes follow the thread rules of remote events.
  bool echo_selected(const json& content) const {
    const auto relation = relation_of(json{{"content", content}});
    const bool thread_reply = relation && relation->rel_type == "m.thread";
    if (selection_.thread_root)
      return thread_reply && relation->event_id == *selection_.thread_root;
    return !(selection_.hide_thread_replies && thread_reply);
  }

  std::vector<EventItem> local_items() const {
    std::vector<EventItem> items;
    for (const auto& echo : sources_.echoes) {
      if (is_pending_relation(echo))
        continue;
      if (relations_.transaction_ids.contains(echo.transaction_id) ||
          (echo.event_id && relations_.event_ids.contains(*echo.event_id)))
        continue;
      const json content = json::parse(echo.content, nullptr, false);
      if (!echo_selected(content))
        continue;
      EventItem item;
      item.id = "txn:" + echo.transaction_id;
      item.local = LocalSend{echo.transaction_id, echo.state, echo.event_id, echo.error};
      if (echo.state == send_queue::SendState::sent)
        item.event_id = echo.event_id;
      item.sender = sources_.own_user_id.value_or("");
      item.profile = profile_of(sources_, item.sender);
      item.timestamp = echo.queued_at_ms > 0 ? static_cast<std::uint64_t>(echo.queued_at_ms) : 0;
      item.is_own = true;
      item.content = content_of_outgoing(echo.event_type, content);
      item.is_editable = item.content.kind == ContentKind::message;
      add_relations(item, json{{"content", content.is_object() ? content : json::object()}});
      items.push_back(std::move(item));
    }
    return items;
  }

  std::vector<TimelineItem> with_virtual_items(std::vector<EventItem> remote,
                                               std::vector<EventItem> echoes,
                                               ItemLayout* layout) const {
    std::vector<TimelineItem> items;
    items.reserve(remote.size() * 2 + echoes.size() + 2);
    if (sources_.start_reached)
      items.push_back({TimelineStart{"timeline-start"}});
    std::optional<std::uint64_t> day;
    std::optional<std::size_t> marker_after;
    if (selection_.read_marker && sources_.fully_read) {
      for (std::size_t i = 0; i + 1 < remote.size(); ++i)
        if (remote[i].event_id == sources_.fully_read)
          marker_after = i;
    }
    std::set<std::uint64_t> days_shown;
    const auto add = [&](EventItem item) { add_dated(items, std::move(item), day, days_shown); };
    for (std::size_t i = 0; i < remote.size(); ++i) {
      add(std::move(remote[i]));
      if (layout)
        layout->remote_positions.push_back(items.size() - 1);
      if (marker_after == i) {
        if (layout)
          layout->marker_position = items.size();
        items.push_back({ReadMarker{"read-marker"}});
      }
    }
    if (layout) {
      layout->days_shown = days_shown;
      layout->last_day = day;
    }
    for (auto& echo : echoes)
      add(std::move(echo));
    return items;
  }

  const ItemSources& sources_;
  const ItemSelection& selection_;
  const EventIndex& index_;
  // The own relations on their way, shown on the events they are about.
  const std::vector<ParsedEvent> pending_;
  const EventRelations relations_;
};

// Where the read marker belongs: after the remote item (by its place) of the event read up to,
// while newer remote items follow.
std::optional<std::size_t> marker_place(const ItemSources& sources, const ItemSelection& selection,
                                        const ItemLayout& layout) {
  if (!selection.read_marker || !sources.fully_read)
    return std::nullopt;
  const auto event = layout.event_index.find(*sources.fully_read);
  if (event == layout.event_index.end())
    return std::nullopt;
  const auto& remote = layout.remote_events;
  const auto found = std::lower_bound(remote.begin(), remote.end(), event->second);
  if (found == remote.end() || *found != event->second || found + 1 == remote.end())
    return std::nullopt;
  return static_cast<std::size_t>(found - remote.begin());
}

// Shifts the places of the remote items at or after `position` by `by` (an item went in or out).
void shift_positions(ItemLayout& layout, std::size_t position, int by) {
  auto& positions = layout.remote_positions;
  for (auto it = std::lower_bound(positions.begin(), positions.end(), position);
       it != positions.end(); ++it)
    *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + by);
}

std::optional<std::size_t> place_of(const ItemLayout& layout, std::string_view event_id) {
  const auto found = layout.event_index.find(event_id);
  return found == layout.event_index.end() ? std::nullopt : std::optional(found->second);
}

// The loaded events whose relations rebuilding the item of the event at `place` reads, oldest
// first: the event, everything about it and about those in turn (a redacted reaction, the edit
// of a thread's latest reply), and the same for the event it replies to (shown as it stands).
std::vector<ParsedEvent> relation_context(const ItemSources& sources, const ItemLayout& layout,
                                          std::size_t place) {
  std::set<std::size_t> context;
  std::vector<std::size_t> open;
  const auto take = [&](std::size_t each) {
    if (context.insert(each).second)
      open.push_back(each);
  };
  take(place);
  if (const auto relation = relation_of(*sources.events[place].json);
      relation && relation->in_reply_to)
    if (const auto replied = place_of(layout, *relation->in_reply_to))
      take(*replied);
  while (!open.empty()) {
    const std::size_t each = open.back();
    open.pop_back();
    if (const auto found = layout.about.find(sources.events[each].event_id);
        found != layout.about.end())
      for (const auto related : found->second)
        take(related);
  }
  std::vector<ParsedEvent> events;
  events.reserve(context.size());
  for (const auto each : context)
    events.push_back(sources.events[each]);
  return events;
}

// The loaded events outside [`first`, `end`) whose items the new events in it may change: those
// they are about, and those these are about in turn (a reaction's message when the reaction is
// redacted, a thread's root when a reply is edited); the events already loaded that are about a
// new one; and the replies to all of them, which show the event they answer.
std::set<std::size_t> touched_by_new(const ItemSources& sources, const ItemLayout& layout,
                                     std::size_t first, std::size_t end) {
  std::set<std::string, std::less<>> ids;
  std::vector<std::string> open;
  const auto take = [&](std::string id) {
    if (ids.insert(id).second)
      open.push_back(std::move(id));
  };
  for (std::size_t i = first; i < end; ++i) {
    take(sources.events[i].event_id);
    for (auto& target : targets_of(*sources.events[i].json))
      take(std::move(target));
  }
  while (!open.empty()) {
    const std::string id = std::move(open.back());
    open.pop_back();
    if (const auto place = place_of(layout, id))
      for (auto& target : targets_of(*sources.events[*place].json))
        take(std::move(target));
  }
  std::set<std::size_t> touched;
  const auto add = [&](std::size_t place) {
    if (place < first || place >= end)
      touched.insert(place);
  };
  for (const auto& id : ids) {
    if (const auto place = place_of(layout, id))
      add(*place);
    if (const auto found = layout.about.find(id); found != layout.about.end())
      for (const auto place : found->second)
        add(place);
    if (const auto found = layout.answers.find(id); found != layout.answers.end())
      for (const auto place : found->second)
        add(place);
  }
  return touched;
}

// The item of the loaded event at `place` as it stands now, none when it is not shown.
std::optional<EventItem> rebuilt_item(const ItemSources& sources, const ItemSelection& selection,
                                      const ItemLayout& layout, std::size_t place) {
  const auto context = relation_context(sources, layout, place);
  return Builder(sources, selection, layout.event_index, context).item_of(place);
}

// The place among the remote items of the loaded event at `place`, when it has an item.
std::optional<std::size_t> remote_place(const ItemLayout& layout, std::size_t place) {
  const auto& remote = layout.remote_events;
  const auto found = std::lower_bound(remote.begin(), remote.end(), place);
  if (found == remote.end() || *found != place)
    return std::nullopt;
  return static_cast<std::size_t>(found - remote.begin());
}

// Adds the items of the events from `first` on, already in the layout's index, with their date
// dividers at the end.
void append_events(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                   const ItemSelection& selection, ItemLayout& layout, std::size_t first) {
  std::vector<TimelineItem> tail;
  for (std::size_t i = first; i < sources.events.size(); ++i) {
    auto item = rebuilt_item(sources, selection, layout, i);
    if (!item)
      continue;
    add_dated(tail, std::move(*item), layout.last_day, layout.days_shown);
    layout.remote_events.push_back(i);
    layout.remote_positions.push_back(editor.size() + tail.size() - 1);
  }
  editor.append(std::move(tail));
}

void update_receipts(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                     ItemLayout& layout) {
  auto attached = receipts_by_item(sources, layout.event_index, layout.remote_events);
  std::set<std::size_t> places = layout.with_receipts;
  for (const auto& [place, readers] : attached)
    places.insert(place);
  layout.with_receipts.clear();
  for (const auto place : places) {
    const auto found = attached.find(place);
    std::vector<ReadReceipt> readers;
    if (found != attached.end()) {
      readers = std::move(found->second);
      layout.with_receipts.insert(place);
    }
    const std::size_t position = layout.remote_positions[place];
    const auto* current = editor.items()[position].event();
    if (current && current->receipts == readers)
      continue;
    TimelineItem changed = editor.items()[position];
    std::get<EventItem>(changed.value).receipts = std::move(readers);
    editor.set(position, std::move(changed));
  }
}

void place_read_marker(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                       const ItemSelection& selection, ItemLayout& layout) {
  const auto place = marker_place(sources, selection, layout);
  const std::optional<std::size_t> wanted =
      place ? std::optional(layout.remote_positions[*place] + 1) : std::nullopt;
  if (wanted == layout.marker_position)
    return;
  if (layout.marker_position) {
    editor.remove(*layout.marker_position);
    shift_positions(layout, *layout.marker_position, -1);
    layout.marker_position.reset();
  }
  if (place) {
    const std::size_t position = layout.remote_positions[*place] + 1;
    editor.insert(position, {ReadMarker{"read-marker"}});
    shift_positions(layout, position, 1);
    layout.marker_position = position;
  }
}

}  // namespace

std::vector<TimelineItem> build_items(const ItemSources& sources, const ItemSelection& selection) {
  const auto index = index_of(sources.events);
  return Builder(sources, selection, index, sources.events).build(nullptr);
}

BuiltItems build_items_with_layout(const ItemSources& sources, const ItemSelection& selection) {
  auto index = index_of(sources.events);
  BuiltItems built;
  if (!sources.echoes.empty()) {
    built.items = Builder(sources, selection, index, sources.events).build(nullptr);
    return built;
  }
  ItemLayout layout;
  built.items = Builder(sources, selection, index, sources.events).build(&layout);
  layout.event_count = sources.events.size();
  layout.event_index = std::move(index);
  for (std::size_t i = 0; i < sources.events.size(); ++i)
    add_relations_of(layout, *sources.events[i].json, i);
  built.layout = std::move(layout);
  return built;
}

namespace {

// Rebuilds the items of the loaded events that the new events in [`first`, `end`) touch.
// Answers false, having edited nothing, when an item would appear or go away.
bool rebuild_touched(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                     const ItemSelection& selection, const ItemLayout& layout, std::size_t first,
                     std::size_t end) {
  std::vector<std::pair<std::size_t, EventItem>> rebuilt;
  for (const auto place : touched_by_new(sources, layout, first, end)) {
    const auto shown = remote_place(layout, place);
    auto item = rebuilt_item(sources, selection, layout, place);
    if (shown.has_value() != item.has_value())
      return false;
    if (item)
      rebuilt.emplace_back(*shown, std::move(*item));
  }
  for (auto& [remote, item] : rebuilt) {
    const std::size_t position = layout.remote_positions[remote];
    const auto& current = std::get<EventItem>(editor.items()[position].value);
    item.receipts = current.receipts;
    if (!(current == item))
      editor.set(position, {std::move(item)});
  }
  return true;
}

// Files the events [`first`, `end`) in the layout's index. False for an event loaded twice.
bool index_events(const ItemSources& sources, ItemLayout& layout, std::size_t first,
                  std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    const auto& event = sources.events[i];
    if (!layout.event_index.emplace(event.event_id, i).second)
      return false;
    add_relations_of(layout, *event.json, i);
  }
  return true;
}

// Moves every loaded event's place in the layout `count` further (events went in front).
void shift_events(ItemLayout& layout, std::size_t count) {
  for (auto& [id, place] : layout.event_index)
    place += count;
  for (auto* relations : {&layout.about, &layout.answers})
    for (auto& [id, places] : *relations)
      for (auto& place : places)
        place += count;
  for (auto& place : layout.remote_events)
    place += count;
  layout.event_count += count;
}

// Takes `count` events put before the loaded ones (and the start of the timeline reached or
// not): their items, with their date dividers, go in front; the old first divider goes when the
// new items end on its day. Answers false, having edited nothing, when the new items bring back
// a day the old ones show further on (the dividers' ids would change) or there were no items.
bool take_prepended(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                    const ItemSelection& selection, ItemLayout& layout, std::size_t count) {
  if (layout.remote_events.empty() || count > sources.events.size())
    return false;
  shift_events(layout, count);
  if (!index_events(sources, layout, 0, count))
    return false;
  std::vector<TimelineItem> front;
  if (sources.start_reached)
    front.push_back({TimelineStart{"timeline-start"}});
  std::optional<std::uint64_t> day;
  std::set<std::uint64_t> days;
  std::vector<std::size_t> new_events, new_positions;
  for (std::size_t i = 0; i < count; ++i) {
    auto item = rebuilt_item(sources, selection, layout, i);
    if (!item)
      continue;
    add_dated(front, std::move(*item), day, days);
    new_events.push_back(i);
    new_positions.push_back(front.size() - 1);
  }
  const std::size_t old_first = layout.remote_positions.front();
  const auto& first_item = std::get<EventItem>(editor.items()[old_first].value);
  const bool same_day = day && *day == day_start(first_item.timestamp);
  for (const auto each : days)
    if (layout.days_shown.contains(each) && !(same_day && each == *day))
      return false;
  if (!rebuild_touched(editor, sources, selection, layout, 0, count))
    return false;
  // What stood before the old first item: the timeline start, if shown, and its date divider.
  const bool had_start = std::holds_alternative<TimelineStart>(editor.items().front().value);
  std::size_t removed = 0;
  if (same_day) {
    editor.remove(old_first - 1);
    ++removed;
  }
  if (had_start) {
    editor.remove(0);
    ++removed;
  }
  for (std::size_t k = 0; k < front.size(); ++k)
    editor.insert(k, std::move(front[k]));
  const auto by = static_cast<std::ptrdiff_t>(front.size()) - static_cast<std::ptrdiff_t>(removed);
  for (auto& position : layout.remote_positions)
    position = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(position) + by);
  if (layout.marker_position)
    layout.marker_position =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*layout.marker_position) + by);
  layout.remote_events.insert(layout.remote_events.begin(), new_events.begin(), new_events.end());
  layout.remote_positions.insert(layout.remote_positions.begin(), new_positions.begin(),
                                 new_positions.end());
  std::set<std::size_t> with_receipts;
  for (const auto place : layout.with_receipts)
    with_receipts.insert(place + new_events.size());
  layout.with_receipts = std::move(with_receipts);
  layout.days_shown.insert(days.begin(), days.end());
  update_receipts(editor, sources, layout);
  place_read_marker(editor, sources, selection, layout);
  return true;
}

}  // namespace

bool take_item_changes(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                       const ItemSelection& selection, const ItemChanges& changes,
                       ItemLayout& layout) {
  if (!sources.echoes.empty())
    return false;
  // The layout may take the new events before the editor is touched: a caller told false
  // builds every item and a new layout.
  if (changes.prepended) {
    if (changes.appended || layout.event_count + *changes.prepended != sources.events.size())
      return false;
    return take_prepended(editor, sources, selection, layout, *changes.prepended);
  }
  const std::size_t first = layout.event_count;
  if (first > sources.events.size() || (!changes.appended && first != sources.events.size()))
    return false;
  if (!index_events(sources, layout, first, sources.events.size()))
    return false;
  layout.event_count = sources.events.size();
  const bool appended = first < sources.events.size();
  if (appended && !rebuild_touched(editor, sources, selection, layout, first, layout.event_count))
    return false;
  if (appended)
    append_events(editor, sources, selection, layout, first);
  if (appended || changes.receipts)
    update_receipts(editor, sources, layout);
  if (appended || changes.fully_read)
    place_read_marker(editor, sources, selection, layout);
  return true;
}

}  // namespace halvorsine::sdk::timeline
